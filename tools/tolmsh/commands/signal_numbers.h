#ifndef TOLMSH_SIGNAL_NUMBERS_H
#define TOLMSH_SIGNAL_NUMBERS_H

// Signals as a script names them and the console shows them: the board's names (from the kernel's
// table), or numbers.

#include <string>

namespace tolmsh
{

// "SIGUSR1" for 16, or null for a number without a name.
const char *board_signal_name(int number);
// "SIGUSR1" for 16, or "SIG123" for a number without a name.
std::string signal_name(int number);
// The number of "SIGUSR1", "USR1" or "16"; 0 when it is none of the board's signals.
int signal_by_name(const std::string &name);

} // namespace tolmsh

#endif
