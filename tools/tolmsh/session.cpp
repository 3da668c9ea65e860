#include "session.h"

#include <chrono>
#include <thread>

#include "board_stuck.h"
#include "language/command_line.h"
#include "commands/commands.h"
#include "commands/console_output.h"
#include "language/script_error.h"
#include "commands/processes.h"
#include "commands/redirect.h"
#include "language/words.h"
#include "terminal/prompt_signals.h"
#include "programs/host_programs.h"

#include "board/board_numbers.h"
#include "board/emulated_board.h"
#include "board/emulation.h"

namespace tolmsh
{

namespace
{

// Substitutions nest ($(echo $(cat f))); this many deep is surely a mistake.
constexpr int max_substitution_depth = 16;

// What a word that is no command may have meant: a prefix or a result variable without its
// spaces ("a:open", "fd=open").
std::string prefix_hint(const std::string &word)
{
    // "fd=open" splits at 2 into "fd" and "open", and the hint suggests "fd = open ...". There is
    // no hint unless the left part is an identifier and the right part a known command.
    size_t at = word.find_first_of(":=");
    if (at == std::string::npos || !is_identifier(word.substr(0, at)) ||
        !find_command(word.substr(at + 1)))
        return "";
    std::string name = word.substr(0, at), command = word.substr(at + 1);
    if (word[at] == ':')
        return " (to run " + command + " in process " + name + ": '" + name + ": " + command +
               " ...')";
    return " (to keep the result of " + command + " in $" + name + ": '" + name + " = " + command +
           " ...')";
}

} // namespace

Session::Session(Output &output, std::unique_ptr<Board> board)
    : out(output), board_(board ? std::move(board) : make_emulated_board())
{
    processes_ = std::make_unique<ProcessTable>(*this);
    programs_ = std::make_unique<HostPrograms>(*this);
    log_mark_ = board_->log_mark();
    bugs_before_ = board_->bug_count();
}

Session::~Session()
{
    programs_.reset();
    processes_.reset();
}

void Session::end()
{
    // Code stuck on the CPU keeps the board: nothing of it can be shown or taken down.
    if (board_->cpu_stuck())
        return;
    report();
    programs_.reset();
    processes_.reset();
    show_kernel_log();
}

std::string Session::variable(const std::string &name) const
{
    // Computed from last_status and not stored, so it does not appear in variables().
    if (name == "?")
        return std::to_string(last_status);
    auto it = variables_.find(name);
    if (it == variables_.end())
        throw ScriptError("undefined variable '" + name + "'");
    return it->second;
}

void Session::set_variable(const std::string &name, const std::string &value)
{
    variables_[name] = value;
}

Expansions Session::expansions()
{
    return {
        [this](const std::string &name) { return variable(name); },
        [this](const std::string &command) { return capture(command); },
    };
}

void Session::run_line(const std::string &text)
{
    if (options.echo && !interactive_) {
        // As a transcript: commands after the prompt, comments and blank lines as they are.
        size_t first = text.find_first_not_of(" \t");
        bool command = first != std::string::npos && text[first] != '#';
        out.line((command ? "~ # " : "") + text + "\n");
    }
    CommandLine line = parse_command_line(split_words(text, expansions()));
    if (line.empty())
        return;
    if (!line.assign_name.empty()) {
        set_variable(line.assign_name, line.assign_value);
        return;
    }
    note_running(text);
    last_status = run_command(line);
    report();
    out.start_line();
}

std::string Session::capture(const std::string &text)
{
    // depth_ counts the captures already open, so sixteen may nest and the seventeenth throws. It
    // throws before opening anything, which leaves nothing to undo.
    if (depth_ >= max_substitution_depth)
        throw ScriptError("command substitution nested too deeply");
    depth_++;
    out.begin_capture();
    try {
        CommandLine line = parse_command_line(split_words(text, expansions()));
        if (!line.assign_name.empty())
            set_variable(line.assign_name, line.assign_value);
        else if (!line.empty())
            last_status = run_command(line);
    } catch (...) {
        // Each begin_capture needs its end_capture on this path too, or later output would vanish
        // into the abandoned capture.
        out.end_capture();
        depth_--;
        throw;
    }
    depth_--;
    return out.end_capture();
}

int Session::run_command(CommandLine &line)
{
    const Command *command = find_command(line.args[0]);
    if (!command)
        throw ScriptError("unknown command '" + line.args[0] + "'" + prefix_hint(line.args[0]));
    if (std::string stuck = board_stuck_in(*processes_);
        !stuck.empty() && line.args[0] != "exit" && line.args[0] != "help")
        throw ScriptError(line.args[0] + ": the board runs nothing more, its CPU is stuck (" +
                          stuck + "); exit or ^D ends the session");
    if (command->where == Command::Shell && !line.process.empty())
        throw ScriptError("'" + line.args[0] + "' is a command of the console, not of a process");

    Invocation call;
    call.args = line.args;
    call.result_variable = line.result_variable;
    call.background = line.background;
    call.process = line.process.empty() ? &processes_->shell() : processes_->find(line.process);
    if (!call.process)
        throw ScriptError("no process '" + line.process + "'");
    if (!line.result_variable.empty() && command->where != Command::SystemCall)
        throw ScriptError("'" + line.args[0] + "' has no result to keep in a variable");
    const bool may_go_on = command->where == Command::SystemCall ||
                           (command->background_in_process && !line.process.empty()) ||
                           command->background_in_shell || command->board_command ||
                           !line.redirect.empty();
    if (line.background && !may_go_on)
        throw ScriptError("'" + line.args[0] +
                          "' does not run in the background (system calls and board commands do)");
    // Before the command maps its buffers in the process, or makes the output it redirects.
    if (command->where == Command::SystemCall || !line.redirect.empty())
        processes_->check_idle(*call.process, line.args[0]);
    else if (command->where == Command::Process)
        processes_->check_alive(*call.process, line.args[0]);

    if (line.redirect.empty())
        return command->run(*this, call);

    // The command's output is the file's: the command runs to its end, and the shell's write of
    // it is what may go on in the background.
    call.background = false;
    out.begin_capture();
    int status;
    try {
        status = command->run(*this, call);
    } catch (...) {
        out.end_capture();
        throw;
    }
    // As in a shell, the file is created (or emptied) even when the command failed.
    int written = write_to_file(*this, *call.process, line.redirect, line.append, out.end_capture(),
                                line.background);
    return status != 0 ? status : written;
}

void Session::report()
{
    // A host program running its own code is user code the board waits for.
    do {
        board_->settle();
        show_kernel_log();
        check_board_stuck(*processes_);
        if (board_->cpu_stuck())
            return;
        processes_->report();
    } while (programs_->step());
    // The session is the shell's: when its process ends, so does the session.
    if (processes_->shell().ended && !exit_requested) {
        std::optional<Outcome> end = board_->termination(processes_->shell().pid);
        exit_requested = true;
        exit_status = end && end->killed() ? 128 + end->signal : end ? end->status : 0;
    }
}

void Session::make_interactive()
{
    interactive_ = true;
    options.real_clock = true;
    options.console_loglevel = 7;
    for (int sig : {board_SIGTERM, board_SIGINT, board_SIGQUIT})
        processes_->set_signal_action(processes_->shell(), sig, Disposition::ignore);
}

void Session::show_kernel_log()
{
    long bugs = board_->bug_count() - bugs_before_;
    bool new_bugs = bugs > bug_reports;
    bug_reports = bugs;
    std::vector<LogLine> lines = board_->log_since(log_mark_);
    // A line left open is in the log already: it is shown as it is so far, and what is added to
    // it later shows when it comes.
    std::optional<LogLine> open = board_->log_open();
    if (open && !open->text.empty())
        lines.push_back(*open);
    std::vector<LogLine> shown;
    for (LogLine l : lines) {
        if (l.seq == log_mark_ && !open_shown_.empty() && l.text.starts_with(open_shown_)) {
            l.text.erase(0, open_shown_.size());
            if (l.text.empty())
                continue;
        }
        shown.push_back(std::move(l));
    }
    log_mark_ = board_->log_mark();
    open_shown_ = open ? open->text : "";
    if (options.log || new_bugs) {
        for (const LogLine &l : shown)
            out.line("kernel: <" + std::to_string(l.level) + ">" + l.text + "\n");
    } else {
        for (const LogLine &l : shown)
            if (l.level < options.console_loglevel)
                out.line(l.text + "\n");
    }
    // The console's output is the kernel's to give, which a stuck CPU cannot.
    if (processes_ && !board_->cpu_stuck())
        show_console_output(out, *board_, *processes_);
}

void Session::wait_while_stuck()
{
    out.err("tolmsh: ^C gives the prompt back; the board stays unusable while its CPU is stuck\n");
    // A person's wait, on the real clock.
    while (board_->cpu_stuck() && !interrupt_pending() && !ending_signal())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (interrupt_pending()) {
        clear_interrupt();
        // After the terminal's own echo of the key.
        out.line("\n");
    }
}

void Session::follow_real_time()
{
    using clock = std::chrono::steady_clock;
    clock::time_point now = clock::now();
    // A stuck CPU takes no tick; a real board's clock runs by itself.
    if (board_->cpu_stuck())
        return;
    Emulation *emulation = board_->emulated();
    if (!emulation || !options.real_clock || !clock_started_) {
        real_time_ = now;
        clock_started_ = true;
        return;
    }
    // Whole ticks only: the rest is kept for the next call.
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - real_time_);
    unsigned long ticks = static_cast<unsigned long>(elapsed.count() / 10);
    if (ticks == 0)
        return;
    real_time_ += std::chrono::milliseconds(ticks * 10);
    emulation->advance_ticks(ticks);
    // Between commands, at the prompt: a report of a stuck CPU is shown there.
    try {
        report();
    } catch (const BoardStuck &e) {
        out.err(std::string("tolmsh: ") + e.what() + "\n");
        wait_while_stuck();
    }
}

} // namespace tolmsh
