#ifndef TOLMSH_PROMPT_SIGNALS_H
#define TOLMSH_PROMPT_SIGNALS_H

// The signals of a session at a terminal. ^C (SIGINT) drops the line being typed or stops the
// command that runs (a long sleep); SIGTERM and SIGHUP end the session, and put the terminal back
// as it was at once, so that it is sane whatever happens next; SIGQUIT is ignored, as an
// interactive shell ignores it; a change of the window's size is noted for the editor. Without
// catch_prompt_signals (a script) nothing is caught and nothing is ever pending.

namespace tolmsh
{

// Installs the handlers and keeps the terminal's settings to put back.
void catch_prompt_signals(int terminal_fd);

// A ^C not yet acted on.
bool interrupt_pending();
void clear_interrupt();
// SIGTERM or SIGHUP, once one came; 0 before.
int ending_signal();
// True once after each change of the window's size.
bool take_window_change();

// Puts the terminal's settings back as they were before the prompt (when it had them).
void put_terminal_back();

// Ends the program by the signal that ended the session, with its default action, so that its
// parent sees what ended it.
[[noreturn]] void end_by_signal(int sig);

} // namespace tolmsh

#endif
