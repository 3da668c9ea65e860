#include "board/emulated_board.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "board/board_numbers.h"
#include "board/emulated_syscalls.h"
#include "board/emulation.h"

#include <emu/boot.h>
#include <emu/clock.h>
#include <emu/console.h>
#include <emu/faults.h>
#include <emu/fs.h>
#include <emu/log.h>
#include <emu/memory.h>
#include <emu/modules.h>
#include <emu/process.h>
#include <emu/timers.h>
#include <emu/watchdog.h>

namespace tolmsh
{

namespace
{

Outcome outcome_of(const emu::Outcome &o)
{
    return {o.value, o.exited, o.status, o.signal, o.call_returned, o.call_result};
}

NodeInfo node_of(const emu::NodeInfo &n)
{
    return {n.name, n.mode, n.major, n.minor, n.size};
}

LogLine line_of(const emu::LogLine &l)
{
    return {l.seq, l.level, l.text};
}

class EmulatedBoard final : public Board, public Emulation
{
  public:
    EmulatedBoard() { emu::boot(); }
    ~EmulatedBoard() override { power_off(); }

    Emulation *emulated() override { return this; }

    Pid spawn(const std::string &name, Pid parent) override
    {
        try {
            return emu::spawn(name, parent);
        } catch (const std::exception &e) {
            throw BoardError(e.what());
        }
    }
    int exit_process(Pid pid, int status) override { return emu::exit_process(pid, status); }
    int kill(Pid pid, int sig) override { return emu::kill(pid, sig); }
    int exec_program(Pid, const std::vector<std::string> &) override { return -board_ENOSYS; }

    int set_signal_action(Pid pid, int sig, Disposition disposition) override
    {
        emu::SignalHandler handler;
        emu::Disposition d = emu::Disposition::default_action;
        switch (disposition) {
        case Disposition::default_action:
            break;
        case Disposition::ignore:
            d = emu::Disposition::ignore;
            break;
        case Disposition::handler:
        case Disposition::handler_restart:
            d = disposition == Disposition::handler ? emu::Disposition::handler
                                                    : emu::Disposition::handler_restart;
            // Runs on the process's own thread.
            handler = [this, pid](int caught) {
                std::lock_guard<std::mutex> hold(caught_lock_);
                caught_[pid].push_back(caught);
            };
            break;
        }
        return emu::set_signal_action(pid, sig, d, handler);
    }

    std::vector<int> take_caught_signals(Pid pid) override
    {
        std::lock_guard<std::mutex> hold(caught_lock_);
        auto it = caught_.find(pid);
        if (it == caught_.end())
            return {};
        std::vector<int> out;
        out.swap(it->second);
        return out;
    }

    std::optional<Outcome> termination(Pid pid) override
    {
        std::optional<emu::Outcome> o = emu::termination(pid);
        if (!o)
            return std::nullopt;
        return outcome_of(*o);
    }

    std::vector<ProcessInfo> processes() override
    {
        std::vector<ProcessInfo> out;
        for (const emu::ProcessInfo &p : emu::processes())
            out.push_back({p.pid, p.name, p.kernel_thread, p.state});
        return out;
    }

    void start(Pid pid, const Syscall &call) override
    {
        begin(pid, [call] { return emulated_syscall(call); });
    }

    void start(Pid pid, std::shared_ptr<UserProgram> program) override
    {
        begin(pid, [this, program] {
            std::optional<long> previous;
            Syscall call;
            while (program->next(*this, previous, call))
                previous = emulated_syscall(call);
            return program->result();
        });
    }

    void settle() override { emu::settle(); }

    std::optional<Outcome> take_end(Pid pid) override
    {
        auto it = jobs_.find(pid);
        if (it == jobs_.end() || !it->second.finished())
            return std::nullopt;
        emu::Job job = it->second;
        jobs_.erase(it);
        return outcome_of(job.wait());
    }

    long map(Pid pid, UserAddr addr, std::size_t len, unsigned prot, unsigned flags) override
    {
        return emu::map(pid, addr, len, prot, flags & map_fixed ? emu::map_fixed : 0);
    }
    int unmap(Pid pid, UserAddr addr, std::size_t len) override
    {
        return emu::unmap(pid, addr, len);
    }
    int protect(Pid pid, UserAddr addr, std::size_t len, unsigned prot) override
    {
        return emu::protect(pid, addr, len, prot);
    }
    long poke(Pid pid, UserAddr addr, const void *src, std::size_t len) override
    {
        return emu::poke(pid, addr, src, len);
    }
    long peek(Pid pid, UserAddr addr, void *dst, std::size_t len) override
    {
        return emu::peek(pid, addr, dst, len);
    }

    long stat(const std::string &path, NodeInfo &info) override
    {
        emu::NodeInfo n;
        long r = emu::stat_node(path.c_str(), &n);
        if (r == 0)
            info = node_of(n);
        return r;
    }
    long list_dir(const std::string &path, std::vector<NodeInfo> &entries) override
    {
        std::vector<emu::NodeInfo> nodes;
        long r = emu::list_dir(path.c_str(), &nodes);
        entries.clear();
        for (const emu::NodeInfo &n : nodes)
            entries.push_back(node_of(n));
        return r;
    }
    std::vector<OpenFileInfo> open_files(Pid pid) override
    {
        std::vector<OpenFileInfo> out;
        for (const emu::OpenFileInfo &f : emu::open_files(pid))
            out.push_back({f.fd, f.path, f.flags, f.pos, f.close_on_exec});
        return out;
    }
    std::string char_device_name(unsigned int major, unsigned int minor) override
    {
        return emu::char_device_name(major, minor);
    }
    ClockTime wall_clock() override
    {
        emu::ClockTime t = emu::wall_clock();
        return {t.sec, t.nsec};
    }

    std::string module_path(const std::string &name) override { return emu::module_path(name); }
    std::vector<LoadedModule> loaded_modules() override
    {
        std::vector<LoadedModule> out;
        for (const emu::LoadedModule &m : emu::loaded_modules())
            out.push_back({m.name, m.size, m.use_count, m.users, m.permanent, m.state, m.taints});
        return out;
    }
    std::string proc_modules() override { return emu::proc_modules(); }

    std::uint64_t log_mark() override { return emu::log_mark(); }
    std::vector<LogLine> log_since(std::uint64_t mark) override
    {
        std::vector<LogLine> out;
        for (const emu::LogLine &l : emu::log_since(mark))
            out.push_back(line_of(l));
        return out;
    }
    std::optional<LogLine> log_open() override
    {
        std::optional<emu::LogLine> l = emu::log_open();
        if (!l)
            return std::nullopt;
        return line_of(*l);
    }
    std::string log_buffer() override { return emu::log_buffer(); }
    void log_clear() override { emu::log_clear(); }
    long bug_count() override { return emu::log_bug_count(); }
    std::vector<std::string> take_bug_reports() override { return emu::take_bug_reports(); }
    std::vector<ConsoleText> take_console_output() override
    {
        std::vector<ConsoleText> out;
        for (emu::ConsoleText &t : emu::take_console_output())
            out.push_back({t.pid, std::move(t.text)});
        return out;
    }

    std::optional<CpuStuck> cpu_stuck() override
    {
        std::optional<emu::CpuStuck> s = emu::cpu_stuck();
        if (!s)
            return std::nullopt;
        return CpuStuck{s->pid, s->name, s->report};
    }
    unsigned long softlockup_thresh() override { return emu::softlockup_thresh(); }
    void set_softlockup_thresh(unsigned long seconds) override
    {
        emu::set_softlockup_thresh(seconds);
    }

    void power_off() override
    {
        if (off_)
            return;
        off_ = true;
        emu::shutdown();
        jobs_.clear();
    }

    // --- Emulation
    void advance_ticks(std::uint64_t ticks) override { emu::advance_ticks(ticks); }
    void advance_ns(std::uint64_t ns) override { emu::advance_ns(ns); }
    unsigned long jiffies() override { return emu::jiffies(); }
    ClockTime monotonic() override
    {
        emu::ClockTime t = emu::monotonic();
        return {t.sec, t.nsec};
    }
    int set_wall_clock(std::int64_t sec, std::int64_t usec) override
    {
        return emu::set_wall_clock(sec, usec);
    }
    std::vector<PendingTimer> pending_timers() override
    {
        std::vector<PendingTimer> out;
        for (const emu::PendingTimer &t : emu::pending_timers())
            out.push_back({t.expires, t.fired, t.module, t.function});
        return out;
    }

    void fail_kmalloc_nth(unsigned long n, const std::string &module) override
    {
        emu::fail_kmalloc_nth(n, module);
    }
    void clear_kmalloc_failures() override { emu::clear_kmalloc_failures(); }

    void watch_fault_points(const std::string &module, unsigned long fail_at) override
    {
        emu::watch_fault_points(module, fail_at);
    }
    void stop_watching_fault_points() override { emu::stop_watching_fault_points(); }
    std::vector<FaultPoint> fault_points_passed() override
    {
        std::vector<FaultPoint> out;
        for (const emu::FaultPoint &p : emu::fault_points_passed()) {
            FaultPoint::Kind kind = p.kind == emu::FaultPoint::kmalloc     ? FaultPoint::kmalloc
                                    : p.kind == emu::FaultPoint::user_copy ? FaultPoint::user_copy
                                                                           : FaultPoint::sleep;
            out.push_back({kind, p.routine, p.location});
        }
        return out;
    }

    int register_user_faults(Pid pid, UserAddr addr, std::size_t len) override
    {
        return emu::register_user_faults(pid, addr, len);
    }
    std::vector<UserFault> pending_user_faults() override
    {
        std::vector<UserFault> out;
        for (const emu::UserFault &f : emu::pending_user_faults())
            out.push_back({f.pid, f.addr, f.write});
        return out;
    }
    int resolve_user_fault(Pid pid, UserAddr addr, const std::string &contents) override
    {
        return emu::resolve_user_fault(pid, addr, contents.data(), contents.size());
    }
    int fail_user_fault(Pid pid, UserAddr addr) override { return emu::fail_user_fault(pid, addr); }

    void on_cpu_stuck(std::function<void()> fn) override { emu::on_cpu_stuck(std::move(fn)); }

  private:
    void begin(Pid pid, emu::UserCode code)
    {
        // The kernel would queue it behind the code going on; the contract has one at a time.
        if (auto it = jobs_.find(pid); it != jobs_.end() && !it->second.finished())
            throw BoardError("process " + std::to_string(pid) + " is still running code");
        try {
            jobs_[pid] = emu::start(pid, std::move(code));
        } catch (const std::exception &e) {
            throw BoardError(e.what());
        }
    }

    std::map<Pid, emu::Job> jobs_;
    std::mutex caught_lock_;
    std::map<Pid, std::vector<int>> caught_;
    bool off_ = false;
};

} // namespace

std::unique_ptr<Board> make_emulated_board()
{
    return std::make_unique<EmulatedBoard>();
}

} // namespace tolmsh
