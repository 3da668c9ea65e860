#ifndef TOLMSH_REDIRECT_H
#define TOLMSH_REDIRECT_H

// "command > FILE": the output of a command written to a file of the board by the process that
// ran it, as the shell does.

#include <string>

namespace tolmsh
{

class Session;
struct Process;

// Opens the file for writing (created, truncated unless appending) and writes the text, again
// after a short write; errors are shown as the shell shows them. A write that waits in the kernel
// goes on as a board command does (in the background with '&'). Returns the command's status.
int write_to_file(Session &s, Process &p, const std::string &path, bool append,
                  const std::string &text, bool background);

} // namespace tolmsh

#endif
