#ifndef TOLMSH_SESSION_H
#define TOLMSH_SESSION_H

// One console session: its variables and options, the processes it made, and the running of a
// command line from its words to the board settling after it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "board/board.h"
#include "terminal/output.h"

namespace tolmsh
{

class HostPrograms;
class MessageLedger;
class ProcessTable;
struct Process;

struct Options {
    bool log = false;        // show the kernel log lines each command produced
    bool dump = false;       // hex dump of every buffer a system call read or wrote
    bool echo = false;       // show each command line, after the prompt, before it runs
    size_t strsize = 32;     // data shown of a buffer before "..."
    bool real_clock = false; // the board's clock follows real time between commands (interactive)
    // Kernel messages below this level are shown as they are made, as the board's serial console
    // prints them (dmesg -n); 0 shows none.
    int console_loglevel = 0;
};

class Session
{
  public:
    // Drives the board given, or a fresh emulated one.
    explicit Session(Output &output, std::unique_ptr<Board> board = nullptr);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Runs one line: words, substitutions, the command; then lets the board settle and shows what
    // happened meanwhile (background calls that ended, killed processes, kernel log lines).
    // Throws ScriptError on an error of the console.
    void run_line(const std::string &line);

    // The standard output of a command, for $(command) and redirections.
    std::string capture(const std::string &line);

    std::string variable(const std::string &name) const;
    void set_variable(const std::string &name, const std::string &value);
    void unset_variable(const std::string &name) { variables_.erase(name); }
    const std::map<std::string, std::string> &variables() const { return variables_; }

    // The session is a person's at a terminal: the board's clock follows real time, kernel
    // messages below level 7 show as they are made, and the shell ignores SIGTERM, SIGINT and
    // SIGQUIT as an interactive ash does. The terminal shows each line as it is typed, so `set
    // echo` adds nothing.
    void make_interactive();
    bool interactive() const { return interactive_; }

    // At the prompt, after the report of code stuck on the board's CPU: waits for ^C (or for the
    // code to give the CPU up after all, or for the session's end by a signal).
    void wait_while_stuck();

    // The board's clock catches up with real time (interactive sessions with a real clock).
    void follow_real_time();

    // After a command: the board settles, and ended calls, deaths and log lines are shown.
    void report();
    // At the end of a run: the last report, then the board shuts down (what that reports counts
    // too). The session runs nothing after it.
    void end();
    // The kernel log lines completed since the last call, when they are to be shown (set log on,
    // or a BUG report among them), then what processes wrote to the console meanwhile: right
    // after the kernel work that made them, before the output of the command or call that waited
    // for it.
    void show_kernel_log();

    Output &out;
    Options options;
    Board &board() { return *board_; }
    ProcessTable &processes() { return *processes_; }
    HostPrograms &programs() { return *programs_; }

    // Set by exit, and when the shell's own process ended (status 128 + N for signal N).
    bool exit_requested = false;
    int exit_status = 0;
    int last_status = 0;
    // Kernel BUG and leak reports made during the session: a run that saw any ends non-zero.
    long bug_reports = 0;
    // When set (fault sweeps), the messages sent to the board and read from tolm's message
    // channel are entered in it.
    MessageLedger *messages = nullptr;

  private:
    int run_command(struct CommandLine &line);
    // $NAME and $(command) for the words of a line.
    struct Expansions expansions();

    std::map<std::string, std::string> variables_;
    std::unique_ptr<Board> board_; // outlives the processes, whose memory it holds
    std::unique_ptr<ProcessTable> processes_;
    std::unique_ptr<HostPrograms> programs_;
    int depth_ = 0; // nesting of $(command)
    std::uint64_t log_mark_ = 0;
    std::string open_shown_; // the text shown of the log line still open, which has seq log_mark_
    long bugs_before_ = 0;   // reports of boards before this one (the count outlives a reboot)
    std::chrono::steady_clock::time_point real_time_; // up to which the board's clock followed
    bool clock_started_ = false;
    bool interactive_ = false;
};

} // namespace tolmsh

#endif
