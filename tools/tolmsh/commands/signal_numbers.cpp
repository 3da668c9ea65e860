/*
 * Translates between signal numbers and names through the board's table, with plain numbers
 * accepted and produced as well.
 */
#include "commands/signal_numbers.h"

#include <cstdlib>

#include <emu/process.h>

#include <emu/signal.h>

namespace tolmsh
{

std::string signal_name(int number)
{
    if (const char *name = emu::signal_name(number))
        return name;
    return "SIG" + std::to_string(number);
}

int signal_by_name(const std::string &name)
{
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
        // A number too long for strtol saturates at LONG_MAX, so it fails the range test and gives
        // 0.
        long n = std::strtol(name.c_str(), nullptr, 10);
        return n > 0 && n < emu::board__NSIG ? static_cast<int>(n) : 0;
    }
    return emu::signal_number(name);
}

} // namespace tolmsh
