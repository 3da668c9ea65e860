#include "commands/processes.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "board_stuck.h"
#include "language/script_error.h"
#include "language/numbers.h"
#include "session.h"
#include "commands/signal_numbers.h"
#include "terminal/prompt_signals.h"

#include "board/board_numbers.h"

namespace tolmsh
{

namespace
{

// The kernel keeps this much of a process's name.
constexpr size_t max_name = 15;

} // namespace

ProcessTable::ProcessTable(Session &session) : session_(session)
{
    auto sh = std::make_unique<Process>();
    sh->name = "sh";
    sh->pid = session_.board().spawn("sh");
    processes_.push_back(std::move(sh));
}

ProcessTable::~ProcessTable()
{
    // A copy waiting on a user fault cannot be killed: it is let go first. The calls' buffers
    // are unmapped while the board still runs; then every process ends with it, before the
    // records its handlers point into and the state its blocked command works on.
    Board &board = session_.board();
    if (Emulation *e = board.emulated())
        for (const UserFault &f : e->pending_user_faults())
            e->fail_user_fault(f.pid, f.addr);
    for (auto &p : processes_)
        p->call.reset();
    board.power_off();
}

Board &ProcessTable::board() const
{
    return session_.board();
}

Process *ProcessTable::find(const std::string &name)
{
    // The latest of that name: a name can be used again once its process has ended.
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it)
        if ((*it)->name == name)
            return it->get();
    return nullptr;
}

Process &ProcessTable::create(const std::string &name, Process *parent)
{
    if (name.size() > max_name)
        throw ScriptError("process name '" + name + "' is longer than " + std::to_string(max_name) +
                          " characters");
    if (Process *old = find(name); old && !old->ended)
        throw ScriptError("process '" + name + "' exists already");
    if (parent)
        check_idle(*parent, "proc");
    auto p = std::make_unique<Process>();
    p->name = name;
    try {
        p->pid = session_.board().spawn(name, parent ? parent->pid : 0);
    } catch (const std::exception &e) {
        throw ScriptError(std::string("proc: ") + e.what());
    }
    processes_.push_back(std::move(p));
    return *processes_.back();
}

void ProcessTable::check_alive(const Process &p, const std::string &what) const
{
    if (p.ended)
        throw ScriptError(what + ": process '" + p.name + "' has ended");
}

void ProcessTable::check_idle(const Process &p, const std::string &what) const
{
    check_alive(p, what);
    if (p.running)
        throw ScriptError(what + ": process '" + p.name + "' is still in " + p.busy_in());
}

std::string ProcessTable::prefix(const Process &p) const
{
    return processes_.size() > 1 ? "[" + p.name + "] " : "";
}

void ProcessTable::show(const Process &p, const std::string &line)
{
    session_.out.line(prefix(p) + line + "\n");
}

void ProcessTable::show_caught(Process &p)
{
    for (int sig : session_.board().take_caught_signals(p.pid))
        show(p, "--- " + signal_name(sig) + " ---");
}

void ProcessTable::show_end(Process &p)
{
    std::optional<Outcome> end = session_.board().termination(p.pid);
    if (!end || p.ended)
        return;
    p.ended = true;
    if (end->killed())
        show(p, "+++ killed by " + signal_name(end->signal) + " +++");
    else
        show(p, "+++ exited with " + std::to_string(end->status) + " +++");
}

int ProcessTable::run(Process &p, BoardCommand command, bool background)
{
    check_idle(p, command.name);
    Board &board = session_.board();
    std::unique_ptr<Process> child;
    Process *runner = &p;
    if (command.own_process && &p == &shell()) {
        child = std::make_unique<Process>();
        child->name = command.name;
        child->command_child = true;
        try {
            child->pid = board.spawn(command.name, p.pid);
        } catch (const BoardError &e) {
            throw ScriptError(command.name + ": " + e.what());
        }
        runner = child.get();
    }
    try {
        if (command.make)
            command.program = command.make(runner->pid);
        board.start(runner->pid, command.program);
    } catch (const BoardError &e) {
        if (child)
            board.exit_process(child->pid, 1);
        throw ScriptError(command.name + ": " + e.what());
    } catch (...) {
        if (child)
            board.exit_process(child->pid, 1);
        throw;
    }
    board.settle();
    std::optional<Outcome> end = board.take_end(runner->pid);
    session_.show_kernel_log();
    if (end) {
        command.show("", false);
        int status = end->killed() ? 128 + end->signal : command.done();
        if (child) {
            board.exit_process(child->pid, status);
            board.settle();
            session_.show_kernel_log();
        } else {
            show_caught(p);
            show_end(p);
        }
        return status;
    }
    // It waits in the kernel: from here on it goes on past the line, as a process of the session.
    if (child)
        processes_.push_back(std::move(child));
    Process &r = *runner;
    r.running = true;
    r.command = command.name;
    r.board_command = std::make_unique<BoardCommand>(std::move(command));
    check_board_stuck(*this);
    const bool output_needed = session_.out.capturing();
    if (output_needed && !session_.interactive())
        throw ScriptError(r.command + " is blocked in the kernel");
    r.board_command->output_taken = output_needed && !background;
    show_output(r);
    show_caught(r);
    if (background)
        return 0;
    return wait_foreground(r);
}

int ProcessTable::wait_foreground(Process &r)
{
    // A script has no terminal to wait at: its next line runs while the command waits, and the
    // command's end shows when it comes.
    if (!session_.interactive())
        return 0;
    Board &board = session_.board();
    while (r.running && !r.ended && !ending_signal()) {
        if (interrupt_pending()) {
            clear_interrupt();
            board.kill(r.pid, board_SIGINT);
            board.settle();
            if (&r == &shell() && r.running) {
                // The interactive shell ignores SIGINT: the command it runs itself cannot be
                // stopped so, and goes on without holding the prompt.
                session_.out.err("tolmsh: sh ignores SIGINT; its " + r.command +
                                 " goes on in the background\n");
                r.board_command->output_taken = false;
                return 130;
            }
        }
        session_.follow_real_time();
        session_.report();
        if (r.running && !r.ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (r.board_command)
        r.board_command->output_taken = false; // the session ends
    std::optional<Outcome> end = board.termination(r.pid);
    if (end && end->killed())
        return 128 + end->signal;
    return r.command_status;
}

void ProcessTable::show_output(Process &p)
{
    BoardCommand &c = *p.board_command;
    if (c.output_taken)
        c.show("", false);
    else
        c.show(prefix(p), true);
}

void ProcessTable::command_done(Process &p, const Outcome &end)
{
    BoardCommand &c = *p.board_command;
    show_output(p);
    if (end.killed() || end.exited)
        p.command_status = end.killed() ? 128 + end.signal : end.status;
    else
        p.command_status = c.done();
    if (p.command_child && !end.killed() && !end.exited) {
        session_.board().exit_process(p.pid, p.command_status);
        session_.board().settle();
    }
}

void ProcessTable::finish(Process &p, long result, bool resumed)
{
    // leave has to run before the line is built, since it fills in text.out and text.note. The
    // call is freed last because c refers into it.
    SystemCall &c = *p.call;
    std::string after;
    if (c.leave)
        c.leave(result, c.text, after);
    show(p, resumed ? resumed_line(c.text, result) : call_line(c.text, result));
    session_.out.line(after);
    // The variable gets what a C caller would see: a result of -11 is stored as -1, while the
    // errno appears only in the printed line.
    if (!c.result_variable.empty())
        session_.set_variable(c.result_variable, std::to_string(result < 0 ? -1 : result));
    p.call.reset();
}

int ProcessTable::call(Process &p, SystemCall sc, bool background)
{
    check_idle(p, sc.text.name);
    Board &board = session_.board();
    try {
        if (sc.program)
            board.start(p.pid, sc.program);
        else
            board.start(p.pid, sc.enter);
    } catch (const BoardError &e) {
        throw ScriptError(sc.text.name + ": " + e.what());
    }
    p.call = std::make_unique<SystemCall>(std::move(sc));
    board.settle();
    session_.show_kernel_log();
    show_caught(p);
    std::optional<Outcome> end = board.take_end(p.pid);
    if (!end) {
        p.running = true;
        show(p, unfinished_line(p.call->text));
        check_board_stuck(*this);
        if (!background)
            throw ScriptError(p.call->text.name +
                              " blocked in the kernel; it goes on in the background (use '&')");
        return 0;
    }
    const Outcome &o = *end;
    SystemCall &c = *p.call;
    if (o.call_returned) {
        // The call was done; the signal took the process on its way back to user mode.
        finish(p, o.call_result, false);
        show_end(p);
        return o.call_result < 0 ? 1 : 0;
    }
    if (o.killed() || o.exited) {
        if (o.exited && !c.text.has_out)
            show(p, c.text.name + "(" + (c.text.in.empty() ? "" : c.text.in[0]) + ") = ?");
        else
            show(p, unfinished_line(c.text) + ") = ?");
        p.call.reset();
        show_end(p);
        return 1;
    }
    finish(p, o.value, false);
    return o.value < 0 ? 1 : 0;
}

void ProcessTable::report()
{
    for (auto &owned : processes_) {
        Process &p = *owned;
        if (p.ended)
            continue;
        show_caught(p);
        if (p.running && p.board_command)
            show_output(p);
        std::optional<Outcome> end;
        if (p.running && (end = session_.board().take_end(p.pid))) {
            const Outcome &o = *end;
            p.running = false;
            if (p.call && p.call->ends_process && o.exited)
                show(p, ended_line(p.call->text));
            else if (p.call && o.call_returned)
                finish(p, o.call_result, true);
            else if (p.call && (o.killed() || o.exited))
                show(p, interrupted_line(p.call->text));
            else if (p.call)
                finish(p, o.value, true);
            else if (p.board_command)
                command_done(p, o);
            p.call.reset();
            p.command.clear();
            p.board_command.reset();
        }
        show_end(p);
    }

    Emulation *emulation = session_.board().emulated();
    if (!emulation)
        return;
    std::vector<UserFault> pending = emulation->pending_user_faults();
    for (const UserFault &f : pending) {
        bool seen = std::any_of(faults_shown_.begin(), faults_shown_.end(), [&](const auto &s) {
            return s.pid == f.pid && s.addr == f.addr && s.write == f.write;
        });
        if (seen)
            continue;
        for (auto &owned : processes_)
            if (owned->pid == f.pid && !owned->ended)
                show(*owned, std::string("--- user fault: the kernel ") +
                                 (f.write ? "writes " : "reads ") + hex(f.addr) + ", waiting ---");
    }
    faults_shown_ = pending;
}

int ProcessTable::set_signal_action(Process &p, int sig, Disposition disposition)
{
    return session_.board().set_signal_action(p.pid, sig, disposition);
}

} // namespace tolmsh
