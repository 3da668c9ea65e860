#include "sweep/board_checks.h"

#include <cstdlib>
#include <map>

#include "board/board_numbers.h"
#include "board/emulation.h"
#include "commands/errno_names.h"
#include "commands/user_buffer.h"
#include "session.h"
#include "sweep/message_ledger.h"

namespace tolmsh
{

namespace
{

constexpr const char *driver = "tolm";

// A user fault left waiting holds its process in the kernel for good: each is failed, which
// lets the copy end with EFAULT.
void fail_waiting_user_faults(Board &board)
{
    Emulation *e = board.emulated();
    for (int round = 0; e && round < 64; round++) {
        std::vector<UserFault> waiting = e->pending_user_faults();
        if (waiting.empty())
            return;
        for (const UserFault &f : waiting)
            e->fail_user_fault(f.pid, f.addr);
        board.settle();
    }
}

std::vector<ProcessInfo> user_processes(Board &board)
{
    std::vector<ProcessInfo> out;
    for (const ProcessInfo &p : board.processes())
        if (!p.kernel_thread)
            out.push_back(p);
    return out;
}

const LoadedModule *loaded(const std::vector<LoadedModule> &modules, const std::string &name)
{
    for (const LoadedModule &m : modules)
        if (m.name == name)
            return &m;
    return nullptr;
}

void check_use_count(Board &board, std::vector<std::string> &broken, const char *when)
{
    std::vector<LoadedModule> modules = board.loaded_modules();
    const LoadedModule *m = loaded(modules, driver);
    // Each module that uses tolm holds one reference of its own.
    if (m && m->use_count != m->users.size())
        broken.push_back("use count: tolm's is " + std::to_string(m->use_count) + " with " +
                         std::to_string(m->users.size()) + " modules using it, " + when);
}

// The checks' own calls in a process of theirs, each waited for: none of them blocks on a board
// that keeps its invariants. One that does is reported, and the process makes no more.
class CheckCalls
{
  public:
    CheckCalls(Board &board, Pid pid, std::vector<std::string> &broken)
        : board_(board), pid_(pid), broken_(broken)
    {
    }

    // The call's result; its strings, if any, are the first arguments.
    long make(int number, const std::vector<std::string> &strings,
              std::initializer_list<std::uint32_t> words = {})
    {
        if (stuck_)
            return -board_EBUSY;
        UserStrings in_memory(board_, pid_, strings);
        Syscall call{number, {}};
        size_t i = 0;
        for (; i < strings.size(); i++)
            call.args[i] = in_memory[i];
        for (std::uint32_t w : words)
            call.args[i++] = w;
        board_.start(pid_, call);
        board_.settle();
        if (std::optional<Outcome> end = board_.take_end(pid_))
            return end->value;
        stuck_ = true;
        broken_.push_back("hung task: the checks' call " + std::to_string(number) +
                          " stays in the kernel");
        return -board_EBUSY;
    }

    // The first bytes of a file, "" when it cannot be read.
    std::string head(const std::string &path, std::uint32_t count)
    {
        long fd = make(board_NR_open, {path}, {static_cast<std::uint32_t>(board_O_RDONLY)});
        if (fd < 0)
            return "";
        UserBuffer buffer(board_, pid_, BufferSpec{}, count, "");
        long got = make(board_NR_read, {}, {word(fd), buffer.address(), count});
        make(board_NR_close, {}, {word(fd)});
        std::string text;
        if (got <= 0 || !buffer.read(static_cast<size_t>(got), text))
            return "";
        return text;
    }

    static std::uint32_t word(long value) { return static_cast<std::uint32_t>(value); }

  private:
    Board &board_;
    Pid pid_;
    std::vector<std::string> &broken_;
    bool stuck_ = false;
};

// With every file closed, each channel admits what a fresh one does: a channel whose open count
// stayed above zero refuses the file its side rules would let in.
void check_channels_reopen(CheckCalls &calls, std::vector<std::string> &broken)
{
    struct Probe {
        unsigned int minor;
        int flags;
        const char *mode;
    };
    static const Probe probes[] = {
        {0, board_O_RDONLY, "O_RDONLY"},
        {0, board_O_WRONLY, "O_WRONLY"},
        {1, board_O_RDONLY, "O_RDONLY"},
        {2, board_O_RDWR, "O_RDWR"},
    };
    // The major tolm registered, from the file it publishes.
    const std::string text = calls.head("/proc/driver/tolm", 32);
    char *end = nullptr;
    const long major = strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || major < 0)
        return;
    auto node = [](unsigned int minor) { return "/dev/.sweep-tolm" + std::to_string(minor); };
    std::vector<long> opened;
    for (const Probe &p : probes) {
        calls.make(board_NR_mknod, {node(p.minor)},
                   {static_cast<std::uint32_t>(board_S_IFCHR | 0600),
                    make_dev(static_cast<std::uint32_t>(major), p.minor)});
        long fd = calls.make(board_NR_open, {node(p.minor)}, {CheckCalls::word(p.flags)});
        if (fd < 0)
            broken.push_back("open count: minor " + std::to_string(p.minor) + " refuses " + p.mode +
                             " with every file closed (" + error_text(fd) + ")");
        else
            opened.push_back(fd);
    }
    for (long fd : opened)
        calls.make(board_NR_close, {}, {CheckCalls::word(fd)});
    for (unsigned int minor = 0; minor < 3; minor++)
        calls.make(board_NR_unlink, {node(minor)});
}

// Latest first, as their dependencies allow; what stays loaded is reported.
void unload_modules(Board &board, CheckCalls &calls, std::vector<std::string> &broken)
{
    std::map<std::string, long> refused;
    for (bool progress = true; progress;) {
        progress = false;
        for (const LoadedModule &m : board.loaded_modules()) {
            if (m.permanent || !m.users.empty())
                continue;
            long r = calls.make(board_NR_delete_module, {m.name},
                                {module_flag_nonblock | module_flag_excl});
            if (r == 0) {
                progress = true;
                refused.erase(m.name);
                break;
            }
            refused[m.name] = r;
        }
    }
    for (const LoadedModule &m : board.loaded_modules())
        if (!m.permanent)
            broken.push_back(
                "unload: " + m.name + " stays loaded" +
                (refused.count(m.name) ? " (" + error_text(refused[m.name]) + ")" : ""));
}

} // namespace

std::vector<std::string> bug_reports_since_last(Board &board)
{
    std::vector<std::string> out;
    for (const std::string &r : board.take_bug_reports())
        out.push_back("BUG report: " + r);
    return out;
}

std::vector<std::string> check_board_after_run(Session &session, const MessageLedger &ledger)
{
    Board &board = session.board();
    std::vector<std::string> broken;
    session.report();
    board.settle();
    fail_waiting_user_faults(board);
    for (const ProcessInfo &p : user_processes(board))
        board.kill(p.pid, board_SIGKILL);
    board.settle();
    fail_waiting_user_faults(board);
    for (const ProcessInfo &p : user_processes(board))
        broken.push_back("hung task: " + p.name + " (pid " + std::to_string(p.pid) +
                         ") stays in the kernel, state " + std::string(1, p.state));
    session.report();
    if (broken.empty()) {
        check_use_count(board, broken, "with every file closed");
        Pid pid = board.spawn("sweep");
        CheckCalls calls(board, pid, broken);
        check_channels_reopen(calls, broken);
        check_use_count(board, broken, "after the channels were opened and closed again");
        unload_modules(board, calls, broken);
        board.exit_process(pid, 0);
        board.settle();
    }
    for (const std::string &why : ledger.broken())
        broken.push_back("messages: " + why);
    for (const std::string &r : bug_reports_since_last(board))
        broken.push_back(r);
    return broken;
}

} // namespace tolmsh
