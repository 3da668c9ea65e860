#include "commands/signal_numbers.h"

#include <cstdlib>

#include "board/board_numbers.h"

namespace tolmsh
{

const char *board_signal_name(int number)
{
    for (const SignalEntry &s : board_signals)
        if (s.number == number)
            return s.name;
    return nullptr;
}

std::string signal_name(int number)
{
    if (const char *name = board_signal_name(number))
        return name;
    return "SIG" + std::to_string(number);
}

int signal_by_name(const std::string &name)
{
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
        long n = std::strtol(name.c_str(), nullptr, 10);
        return n > 0 && n < board__NSIG ? static_cast<int>(n) : 0;
    }
    const std::string full = name.rfind("SIG", 0) == 0 ? name : "SIG" + name;
    for (const SignalEntry &s : board_signals)
        if (full == s.name)
            return s.number;
    return 0;
}

} // namespace tolmsh
