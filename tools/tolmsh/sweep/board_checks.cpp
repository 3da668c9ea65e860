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

struct Probe {
    unsigned int minor;
    int flags;
    const char *mode;
};

const Probe probes[] = {
    {0, board_O_RDONLY, "O_RDONLY"},
    {0, board_O_WRONLY, "O_WRONLY"},
    {1, board_O_RDONLY, "O_RDONLY"},
    {2, board_O_RDWR, "O_RDWR"},
};

std::string probe_node(unsigned int minor)
{
    return "/dev/.sweep-tolm" + std::to_string(minor);
}

// With every file closed, each channel admits what a fresh one does: a channel whose open count
// stayed above zero refuses the file its side rules would let in. The probe reads the major tolm
// registered from the file it publishes, makes a node of each minor, opens each as the probes
// say, then closes what it opened and removes the nodes.
class ChannelProbe : public UserProgram
{
  public:
    ChannelProbe(Board &board, Pid pid, std::vector<std::string> &broken)
        : buffer_(board, pid, BufferSpec{}, page_size, ""),
          strings_(board, pid, {"/proc/driver/tolm", probe_node(0), probe_node(1), probe_node(2)}),
          broken_(broken)
    {
        add(open_proc, {board_NR_open, {strings_[0], word(board_O_RDONLY)}});
    }

    bool next(Board &, std::optional<long> previous, Syscall &call) override
    {
        if (previous)
            took(*previous);
        if (at_ >= steps_.size())
            return false;
        call = steps_[at_++];
        return true;
    }

  private:
    enum Step { open_proc, read_proc, close_proc, make_node, open_node, close_node, unlink_node };

    void add(Step what, Syscall call, size_t index = 0)
    {
        kinds_.push_back({what, index});
        steps_.push_back(call);
    }

    void took(long result)
    {
        auto [what, index] = kinds_[at_ - 1];
        switch (what) {
        case open_proc:
            if (result >= 0) {
                proc_fd_ = result;
                add(read_proc, {board_NR_read, {word(result), buffer_.address(), 32}});
            }
            break;
        case read_proc:
            got_ = result;
            add(close_proc, {board_NR_close, {word(proc_fd_)}});
            break;
        case close_proc:
            probe_all();
            break;
        case make_node:
            break;
        case open_node:
            if (result < 0)
                broken_.push_back("open count: minor " + std::to_string(probes[index].minor) +
                                  " refuses " + probes[index].mode + " with every file closed (" +
                                  error_text(result) + ")");
            else
                opened_.push_back(result);
            if (index + 1 == std::size(probes))
                finish();
            break;
        case close_node:
        case unlink_node:
            break;
        }
    }

    void probe_all()
    {
        if (got_ <= 0)
            return;
        std::string text;
        if (!buffer_.read(static_cast<size_t>(got_), text))
            return;
        char *end = nullptr;
        long major = strtol(text.c_str(), &end, 10);
        if (end == text.c_str() || major < 0)
            return;
        for (size_t i = 0; i < std::size(probes); i++) {
            const Probe &p = probes[i];
            add(make_node,
                {board_NR_mknod,
                 {strings_[1 + p.minor], static_cast<std::uint32_t>(board_S_IFCHR | 0600),
                  make_dev(static_cast<std::uint32_t>(major), p.minor)}});
            add(open_node, {board_NR_open, {strings_[1 + p.minor], word(p.flags)}}, i);
        }
    }

    void finish()
    {
        for (long fd : opened_)
            add(close_node, {board_NR_close, {word(fd)}});
        for (unsigned int minor = 0; minor < 3; minor++)
            add(unlink_node, {board_NR_unlink, {strings_[1 + minor]}});
    }

    static std::uint32_t word(long value) { return static_cast<std::uint32_t>(value); }

    UserBuffer buffer_;
    UserStrings strings_;
    std::vector<std::string> &broken_;
    std::vector<Syscall> steps_; // the calls to make, in order; each result may add more
    std::vector<std::pair<Step, size_t>> kinds_;
    size_t at_ = 0;
    long proc_fd_ = -1, got_ = 0;
    std::vector<long> opened_;
};

// Runs the program in the process until the board settles; false when it is still in the kernel.
bool run_to_end(Board &board, Pid pid, std::shared_ptr<UserProgram> program)
{
    board.start(pid, std::move(program));
    board.settle();
    return board.take_end(pid).has_value();
}

void check_channels_reopen(Board &board, std::vector<std::string> &broken, Pid pid)
{
    auto probe = std::make_shared<ChannelProbe>(board, pid, broken);
    if (!run_to_end(board, pid, probe))
        broken.push_back("open count: the probe of the channels stays in the kernel");
}

// One delete_module call.
class Unload : public UserProgram
{
  public:
    Unload(Board &board, Pid pid, const std::string &name) : name_(board, pid, {name}) {}

    bool next(Board &, std::optional<long> previous, Syscall &call) override
    {
        if (previous) {
            result = *previous;
            return false;
        }
        call = {board_NR_delete_module, {name_[0], module_flag_nonblock | module_flag_excl}};
        return true;
    }

    long result = 0;

  private:
    UserStrings name_;
};

// Latest first, as their dependencies allow; what stays loaded is reported.
void unload_modules(Board &board, std::vector<std::string> &broken, Pid pid)
{
    std::map<std::string, long> refused;
    for (bool progress = true; progress;) {
        progress = false;
        for (const LoadedModule &m : board.loaded_modules()) {
            if (m.permanent || !m.users.empty())
                continue;
            auto unload = std::make_shared<Unload>(board, pid, m.name);
            long r = run_to_end(board, pid, unload) ? unload->result : -board_EBUSY;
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
        check_channels_reopen(board, broken, pid);
        check_use_count(board, broken, "after the channels were opened and closed again");
        unload_modules(board, broken, pid);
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
