#ifndef TOLMSH_SCRIPT_H
#define TOLMSH_SCRIPT_H

// Running lines from a script file, standard input or the interactive prompt. A line ending in a
// backslash goes on on the next one; at the prompt so does a line that ends inside a quote (the
// newline is part of the quoted text). An error of the console ends a script with status 2,
// naming the script and line; at the prompt it is shown and the session goes on.

#include <string>

namespace tolmsh
{

class Session;

class LineSource
{
  public:
    virtual ~LineSource() = default;
    // The next line, without its newline; false at the end.
    virtual bool next(std::string &line) = 0;
    // The next line of a command that goes on (the prompt shows "> "); false at the end, or when
    // the command was dropped (^C at the prompt: dropped() says so).
    virtual bool more(std::string &line) { return next(line); }
    virtual bool dropped() const { return false; }
    // A command about to run, its lines joined (the prompt keeps it in its history).
    virtual void entered(const std::string &) {}
    // The name errors carry: "session.tsh", "stdin".
    virtual std::string name() const = 0;
    virtual bool interactive() const { return false; }
};

// Exit statuses of a run.
constexpr int exit_ok = 0;
constexpr int exit_kernel_bug = 1;   // the kernel reported a BUG or a leak
constexpr int exit_script_error = 2; // an error of the console, a bad command line

// Runs every line of the source in the session; returns the run's exit status.
int run_lines(Session &session, LineSource &source);

} // namespace tolmsh

#endif
