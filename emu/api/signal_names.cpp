/*
 * Translates between signal numbers and names by a linear search of one constant table. The
 * numbers come from the signal macros, so both directions follow the board's numbering. A number
 * without an entry gives null, an unknown name gives 0.
 */
#include <string>

#include <emu/process.h>
#include "linux/signal.h"

namespace emu
{

namespace
{

struct SignalName {
    int number;
    const char *name;
};

// The board's (MIPS) numbers.
constexpr SignalName signal_names[] = {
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

const char *signal_name(int sig)
{
    for (const SignalName &s : signal_names)
        if (s.number == sig)
            return s.name;
    return nullptr;
}

int signal_number(const std::string &name)
{
    // The prefix is optional, but case counts: "TERM" and "SIGTERM" both match, "term" becomes
    // "SIGterm" and gives 0. Aliases missing from the table, such as SIGCLD, give 0 too.
    std::string full = name.rfind("SIG", 0) == 0 ? name : "SIG" + name;
    for (const SignalName &s : signal_names)
        if (full == s.name)
            return s.number;
    return 0;
}

} // namespace emu
