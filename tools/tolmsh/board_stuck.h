#ifndef TOLMSH_BOARD_STUCK_H
#define TOLMSH_BOARD_STUCK_H

// Kernel code that never gives the board's CPU up, once the kernel's soft-lockup watchdog has
// reported it: nothing else can run on the board, so a script ends there with the report and the
// call in flight; at the prompt ^C gives the prompt back, and the console refuses what needs the
// board while the CPU stays stuck.

#include <stdexcept>
#include <string>

namespace tolmsh
{

class Board;
class ProcessTable;

struct BoardStuck : std::runtime_error {
    explicit BoardStuck(const std::string &message) : std::runtime_error(message) {}
};

// Throws BoardStuck when the CPU is stuck and the console has not said so yet, naming the task
// and the call it is in.
void check_board_stuck(ProcessTable &processes);
// What holds the CPU, stuck: "sh in ioctl(3, ...)"; "" when nothing is.
std::string board_stuck_in(ProcessTable &processes);

// The command line the console runs now, for end_when_console_stuck to name.
void note_running(const std::string &line);
// For a console whose own thread may be the stuck one (its tick runs a timer that spins): when no
// BoardStuck was thrown soon after a report, the watchdog's thread shows the report on standard
// error and ends the program with status 1.
void end_when_console_stuck(Board &board);
// Ends the program at once when the CPU is stuck (nothing can shut that board down); else returns
// the status.
int leave_board(Board &board, int status);

} // namespace tolmsh

#endif
