#ifndef TOLMSH_SWEEP_RERUN_H
#define TOLMSH_SWEEP_RERUN_H

// How the console runs itself again, for each run of a sweep.

#include <string>
#include <vector>

namespace tolmsh
{

// The command that starts this program again, its arguments to follow. Built for the board, the
// console runs under the emulator the build names, where /proc/self/exe is the emulator itself:
// the command is then that emulator and this program's path as the emulator shows it. Empty when
// the path cannot be learnt.
std::vector<std::string> self_command();

} // namespace tolmsh

#endif
