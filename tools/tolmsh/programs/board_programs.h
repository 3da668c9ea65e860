#ifndef TOLMSH_BOARD_PROGRAMS_H
#define TOLMSH_BOARD_PROGRAMS_H

// Board programs on a board that has programs of its own (the real kernel's initramfs holds
// their board builds): `run` executes one in a new board process, which shows in ps, takes
// signals and ends as any board process. Its calls are the real kernel's and are not traced;
// what it prints shows between the console's lines, after its process's prefix.

#include <string>
#include <vector>

namespace tolmsh
{

class Session;
struct Process;

// Starts argv[0] in a new process named name (after the program when empty). A name with '/' is
// refused: the board runs its own programs only. Throws ScriptError when the process cannot be
// made; a program the board does not have ends its process with 127, as a shell's child does.
Process &start_board_program(Session &s, const std::vector<std::string> &argv,
                             const std::string &name);

} // namespace tolmsh

#endif
