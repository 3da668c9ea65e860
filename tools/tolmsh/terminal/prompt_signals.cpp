#include "terminal/prompt_signals.h"

#include <csignal>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

namespace tolmsh
{

namespace
{

volatile std::sig_atomic_t interrupt_flag = 0;
volatile std::sig_atomic_t ending = 0;
volatile std::sig_atomic_t window_changed = 0;

// Written before the handlers are installed, only read by them.
int terminal = -1;
termios saved_settings;
bool have_settings = false;

void restore_terminal()
{
    if (have_settings)
        tcsetattr(terminal, TCSANOW, &saved_settings);
}

// Dies of sig by its default action (it is blocked while its own handler runs).
[[noreturn]] void die_of(int sig)
{
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(sig);
    _exit(128 + sig);
}

void on_interrupt(int)
{
    interrupt_flag = 1;
}

void on_window_change(int)
{
    window_changed = 1;
}

// The first one ends the session in order; a second one, should that be stuck, at once.
void on_ending(int sig)
{
    restore_terminal();
    if (ending)
        die_of(sig);
    ending = sig;
}

void handle(int sig, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait for a key ends, and the reader looks at what came.
    action.sa_flags = 0;
    sigaction(sig, &action, nullptr);
}

} // namespace

void catch_prompt_signals(int terminal_fd)
{
    terminal = terminal_fd;
    have_settings = tcgetattr(terminal_fd, &saved_settings) == 0;
    handle(SIGINT, on_interrupt);
    handle(SIGTERM, on_ending);
    handle(SIGHUP, on_ending);
    handle(SIGWINCH, on_window_change);
    handle(SIGQUIT, SIG_IGN);
}

bool interrupt_pending()
{
    return interrupt_flag != 0;
}

void clear_interrupt()
{
    interrupt_flag = 0;
}

int ending_signal()
{
    return ending;
}

bool take_window_change()
{
    if (!window_changed)
        return false;
    window_changed = 0;
    return true;
}

void put_terminal_back()
{
    restore_terminal();
}

void end_by_signal(int sig)
{
    restore_terminal();
    die_of(sig);
}

} // namespace tolmsh
