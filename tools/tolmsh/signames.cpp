/*
 * Translates signal numbers to names and back through one table, whose numbers come from the
 * constants of asm/signal.h.
 */
#include "signames.h"

#include <cstdlib>

#include "asm/signal.h"

namespace tolmsh
{

namespace
{

struct SignalName {
    int number;
    const char *name;
};

const SignalName table[] = {
    {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
    {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"}, {SIGEMT, "SIGEMT"},   {SIGFPE, "SIGFPE"},
    {SIGKILL, "SIGKILL"}, {SIGBUS, "SIGBUS"},   {SIGSEGV, "SIGSEGV"}, {SIGSYS, "SIGSYS"},
    {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGUSR1, "SIGUSR1"},
    {SIGUSR2, "SIGUSR2"}, {SIGCHLD, "SIGCHLD"}, {SIGPWR, "SIGPWR"},   {SIGWINCH, "SIGWINCH"},
    {SIGURG, "SIGURG"},   {SIGIO, "SIGIO"},     {SIGSTOP, "SIGSTOP"}, {SIGTSTP, "SIGTSTP"},
    {SIGCONT, "SIGCONT"}, {SIGTTIN, "SIGTTIN"}, {SIGTTOU, "SIGTTOU"}, {SIGVTALRM, "SIGVTALRM"},
    {SIGPROF, "SIGPROF"}, {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"},
};

} // namespace

std::string signal_name(int number)
{
    for (const SignalName &s : table)
        if (s.number == number)
            return s.name;
    // A number missing from the table still gets a printable name, such as "SIG99", but
    // signal_by_name does not take that form back.
    return "SIG" + std::to_string(number);
}

int signal_by_name(const std::string &name)
{
    if (name.empty())
        return 0;
    // Digits alone are a number, accepted from 1 to _NSIG - 1 even when the table has no name for
    // it. strtol saturates on overflow, so a huge number fails the range test and gives 0.
    if (name.find_first_not_of("0123456789") == std::string::npos) {
        long n = std::strtol(name.c_str(), nullptr, 10);
        return n > 0 && n < _NSIG ? static_cast<int>(n) : 0;
    }
    // "TERM" and "SIGTERM" both match; case counts, so "term" becomes "SIGterm" and gives 0.
    std::string full = name.compare(0, 3, "SIG") == 0 ? name : "SIG" + name;
    for (const SignalName &s : table)
        if (full == s.name)
            return s.number;
    return 0;
}

} // namespace tolmsh
