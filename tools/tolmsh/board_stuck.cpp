#include "board_stuck.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "commands/processes.h"
#include "commands/strace.h"
#include "terminal/prompt_signals.h"

#include "board/emulation.h"

namespace tolmsh
{

namespace
{

// How long the console's own thread has to see a report before the watchdog's thread takes over.
constexpr auto notice_time = std::chrono::seconds(2);

// The last of the watchdog's reports that the console's own thread has seen.
std::atomic<unsigned long> noticed{0};
// The command line the console's own thread runs, for the watchdog's thread to name.
std::mutex running_lock;
std::string running;

// A stuck task that is no process of the session.
std::string task_text(const CpuStuck &s)
{
    if (s.pid == 0)
        return "a timer or interrupt (" + s.name + ")";
    return s.name + " (pid " + std::to_string(s.pid) + ")";
}

// What the stuck task is in: its call with the arguments known when it started, or its command.
std::string in_flight(ProcessTable &processes, const CpuStuck &s)
{
    for (const auto &p : processes.all()) {
        if (p->pid != s.pid || p->ended)
            continue;
        if (p->call)
            return p->name + " in " + in_flight_line(p->call->text);
        if (!p->command.empty())
            return p->name + " in " + p->command;
        return p->name;
    }
    return task_text(s);
}

void write_all(const std::string &text)
{
    for (size_t done = 0; done < text.size();) {
        ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

} // namespace

std::string board_stuck_in(ProcessTable &processes)
{
    std::optional<CpuStuck> s = processes.board().cpu_stuck();
    return s ? in_flight(processes, *s) : "";
}

void check_board_stuck(ProcessTable &processes)
{
    std::optional<CpuStuck> s = processes.board().cpu_stuck();
    if (!s || noticed.load() >= s->report)
        return;
    noticed.store(s->report);
    throw BoardStuck("the board's CPU is stuck in the kernel: " + in_flight(processes, *s) +
                     " never gives it up");
}

void note_running(const std::string &line)
{
    std::lock_guard<std::mutex> hold(running_lock);
    running = line;
}

void end_when_console_stuck(Board &board)
{
    // Only the emulated board runs kernel code on the console's own thread.
    Emulation *emulation = board.emulated();
    if (!emulation)
        return;
    emulation->on_cpu_stuck([&board] {
        auto until = std::chrono::steady_clock::now() + notice_time;
        for (;;) {
            std::optional<CpuStuck> now = board.cpu_stuck();
            if (!now || noticed.load() >= now->report)
                return;
            if (std::chrono::steady_clock::now() >= until)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        put_terminal_back();
        // The report's lines, from its headline on.
        std::vector<LogLine> lines = board.log_since(0);
        size_t first = lines.size();
        for (size_t i = lines.size(); i-- > 0;)
            if (lines[i].text.rfind("BUG: soft lockup", 0) == 0) {
                first = i;
                break;
            }
        std::string text;
        for (size_t i = first; i < lines.size(); i++)
            text += "kernel: <" + std::to_string(lines[i].level) + ">" + lines[i].text + "\n";
        std::optional<CpuStuck> s = board.cpu_stuck();
        std::string command;
        {
            std::lock_guard<std::mutex> hold(running_lock);
            command = running;
        }
        text += "tolmsh: the board's CPU is stuck in the kernel: " + (s ? task_text(*s) : "?") +
                " never gives it up, in the console's own '" + command + "'\n";
        write_all(text);
        _exit(1);
    });
}

int leave_board(Board &board, int status)
{
    if (!board.cpu_stuck())
        return status;
    std::fflush(nullptr);
    _exit(status);
}

} // namespace tolmsh
