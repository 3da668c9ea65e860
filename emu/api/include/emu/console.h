#ifndef EMU_API_CONSOLE_H
#define EMU_API_CONSOLE_H

// The board's console output: what processes write to /dev/console (their descriptors 0, 1 and 2
// when started from the host), for the console program to show.

#include <string>
#include <vector>

#include <emu/process.h>

namespace emu
{

struct ConsoleText {
    Pid pid;          // the process that wrote it
    std::string text; // the bytes as written; one process's consecutive writes come as one piece
};

// What was written since the last call (or since boot), oldest first, and takes it.
std::vector<ConsoleText> take_console_output();

} // namespace emu

#endif
