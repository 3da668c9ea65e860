#ifndef TOLMSH_CONSOLE_OUTPUT_H
#define TOLMSH_CONSOLE_OUTPUT_H

// What the board's processes wrote to /dev/console (their descriptors 0, 1 and 2), shown as the
// serial line shows it: the text as it is, each line prefixed by its process as the process's
// other lines are ("[writer] hello"). A last line left without its newline is ended by the
// console's next line.

#include <string>

namespace tolmsh
{

class Board;
class Output;
class ProcessTable;

// A process's text as the serial line shows it: each line after the prefix; a last one without
// its newline is ended by the console's next line.
void show_process_text(Output &out, const std::string &prefix, const std::string &text);

// Shows and takes what was written since the last call.
void show_console_output(Output &out, Board &board, const ProcessTable &processes);

} // namespace tolmsh

#endif
