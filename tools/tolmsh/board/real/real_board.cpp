#include "real_board.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

#include "board/board_numbers.h"

namespace tolmsh::real
{

namespace
{

// Where the agent keeps the module files in the initramfs (AGENT_INSMOD's NAME.ko).
const std::string module_dir = "/agent/modules/";

constexpr uint32_t syslog_read = 2, syslog_read_all = 3, syslog_clear = 5;
// More than the board's log buffer holds: the agent gives what fits in a reply.
constexpr uint32_t log_buffer_size = 1u << 17;
constexpr uint32_t log_chunk = 16384;
// A piece of memory that one peek or poke carries, well inside a frame.
constexpr std::size_t memory_chunk = 32768;
// What a module's path and parameters usually take: read so much at a time.
constexpr UserAddr string_piece = 256;
// More than a /proc/PID/stat line takes.
constexpr uint32_t proc_stat_size = 1024;
constexpr uint32_t kthread_flag = 0x00200000; // PF_KTHREAD in /proc/PID/stat's flags
constexpr uint32_t map_private = 0x002, map_anonymous = 0x800, map_fixed_flag = 0x010;
constexpr int nr_exit_group = 4246, nr_mmap = 4090, nr_munmap = 4091, nr_mprotect = 4125;

std::string errno_text(int32_t r)
{
    for (const ErrnoEntry &e : board_errnos)
        if (e.number == -r)
            return e.name;
    return std::to_string(r);
}

UserAddr page_up(std::size_t n)
{
    return static_cast<UserAddr>((n + page_size - 1) / page_size * page_size);
}

Outcome outcome_of_wait(int32_t status)
{
    Outcome o;
    o.exited = true;
    if ((status & 0x7f) == 0)
        o.status = (status >> 8) & 0xff;
    else
        o.signal = status & 0x7f;
    return o;
}

std::string base_name(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The device number as stat64 gives it: major in bits 8-19, minor in 0-7 and 20-31.
NodeInfo node_info(const std::string &path, const FileStat &st)
{
    return {base_name(path), st.mode, (st.rdev >> 8) & 0xfff,
            (st.rdev & 0xff) | ((st.rdev >> 12) & 0xfff00), st.size};
}

bool bug_line(const std::string &text)
{
    for (const char *start :
         {"BUG: ", "kernel BUG at ", "WARNING: at ", "Unable to handle kernel", "Oops"})
        if (text.rfind(start, 0) == 0)
            return true;
    return false;
}

} // namespace

RealBoard::RealBoard(std::unique_ptr<RealKernel> kernel)
    : kernel_(std::move(kernel)), agent_(kernel_->agent())
{
    // What the console shows of the board's console starts after the boot.
    console_taken_ = kernel_->console().size();
}

RealBoard::~RealBoard()
{
    try {
        power_off();
    } catch (const BoardError &) {
    }
}

RealBoard::Process &RealBoard::live(Pid pid)
{
    auto it = processes_.find(pid);
    if (it == processes_.end() || it->second.termination)
        throw BoardError("no process " + std::to_string(pid) + " on the board");
    return it->second;
}

Pid RealBoard::spawn(const std::string &name, Pid parent)
{
    Spawned s = agent_.spawn(name.substr(0, 15), parent);
    if (s.pid < 0)
        throw BoardError("cannot make process '" + name + "': " + errno_text(s.pid));
    Process &p = processes_[s.pid];
    p = Process{};
    p.name = name.substr(0, 15);
    p.slot = s.slot_address;
    p.next_map = s.slot_address;
    return s.pid;
}

int RealBoard::exit_process(Pid pid, int status)
{
    auto it = processes_.find(pid);
    if (it == processes_.end() || it->second.termination)
        return -board_ESRCH;
    // The exit or the kill goes with the settle that shows its end.
    AgentBatch end;
    if (it->second.calling || it->second.executing) {
        // A process in a call, or in a program of its own, cannot be made to call exit: it is
        // killed instead.
        end.kill(pid, board_SIGKILL, [](int32_t) {});
    } else {
        CallRequest c{pid, static_cast<uint32_t>(nr_exit_group)};
        c.args[0] = static_cast<uint32_t>(status);
        it->second.calling = it->second.in_code = true;
        end.call(c, [this, pid](int32_t r) {
            // One that could not take the call has ended already: its end is an event.
            if (r < 0)
                processes_[pid].calling = processes_[pid].in_code = false;
        });
    }
    agent_.defer(std::move(end));
    settle();
    return 0;
}

int RealBoard::kill(Pid pid, int sig)
{
    return agent_.kill(pid, sig);
}

int RealBoard::set_signal_action(Pid pid, int sig, Disposition disposition)
{
    if (processes_.find(pid) == processes_.end() || processes_[pid].termination)
        return -board_ESRCH;
    AgentDisposition d = AgentDisposition::Default;
    uint32_t flags = 0;
    switch (disposition) {
    case Disposition::default_action:
        break;
    case Disposition::ignore:
        d = AgentDisposition::Ignore;
        break;
    case Disposition::handler_restart:
        flags = static_cast<uint32_t>(board_SA_RESTART);
        [[fallthrough]];
    case Disposition::handler:
        d = AgentDisposition::Catch;
        break;
    }
    int32_t r = agent_.sigaction(pid, sig, d, flags);
    if (r == -board_EBUSY)
        throw BoardError("on the real kernel a process sets its signal actions between its calls: "
                         "process " +
                         std::to_string(pid) + " is in one");
    return r;
}

std::vector<int> RealBoard::take_caught_signals(Pid pid)
{
    auto it = processes_.find(pid);
    if (it == processes_.end())
        return {};
    std::vector<int> caught(it->second.caught.begin(), it->second.caught.end());
    it->second.caught.clear();
    return caught;
}

std::optional<Outcome> RealBoard::termination(Pid pid)
{
    auto it = processes_.find(pid);
    return it == processes_.end() ? std::nullopt : it->second.termination;
}

int RealBoard::exec_program(Pid pid, const std::vector<std::string> &argv)
{
    auto it = processes_.find(pid);
    if (it == processes_.end() || it->second.termination)
        return -board_ESRCH;
    Process &p = it->second;
    if (p.in_code)
        return -board_EBUSY;
    int32_t r = agent_.exec(pid, argv);
    if (r == 0)
        p.in_code = p.executing = true;
    return r;
}

std::vector<ProcessInfo> RealBoard::processes()
{
    std::vector<DirEntry> entries;
    agent_.readdir("/proc", entries);
    std::vector<std::string> pids;
    for (const DirEntry &e : entries)
        if (!e.name.empty() &&
            std::all_of(e.name.begin(), e.name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            pids.push_back(e.name);
    std::vector<std::string> stats(pids.size());
    std::vector<int32_t> results(pids.size());
    AgentBatch reads;
    for (size_t i = 0; i < pids.size(); i++)
        reads.read_file("/proc/" + pids[i] + "/stat", stats[i], results[i], proc_stat_size);
    agent_.run(reads);
    std::vector<ProcessInfo> list;
    for (size_t i = 0; i < pids.size(); i++) {
        // A process that ended since the directory was read has no stat.
        if (results[i] <= 0)
            continue;
        const std::string &stat = stats[i];
        // "PID (NAME) STATE PPID PGRP SESSION TTY TPGID FLAGS ...": the name may hold anything,
        // its end is the last ')'.
        size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size())
            continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        long skip = 0;
        unsigned long flags = 0;
        rest >> state >> skip >> skip >> skip >> skip >> skip >> flags;
        list.push_back({std::stoi(pids[i]), stat.substr(open + 1, close - open - 1),
                        (flags & kthread_flag) != 0, state});
    }
    std::sort(list.begin(), list.end(),
              [](const ProcessInfo &a, const ProcessInfo &b) { return a.pid < b.pid; });
    return list;
}

int32_t RealBoard::make_call(Pid pid, const Syscall &call)
{
    if (call.number == board_NR_init_module) {
        // The agent loads the module file from its initramfs: the path names it.
        std::string path, params;
        strings_at(pid, {call.args[0], call.args[1]}, {&path, &params});
        std::string name = base_name(path);
        if (name.size() > 3 && name.substr(name.size() - 3) == ".ko")
            name.resize(name.size() - 3);
        return agent_.insmod(name, params);
    }
    CallRequest c{pid, static_cast<uint32_t>(call.number)};
    std::copy(std::begin(call.args), std::end(call.args), c.args.begin());
    // The call goes with the settle that follows it; a call the agent could not start is an
    // error of that settle.
    AgentBatch b;
    agent_.defer(std::move(b.call(c, [this, pid](int32_t r) {
        if (r >= 0)
            return;
        Process &p = processes_[pid];
        p.calling = p.in_code = false;
        p.program = nullptr;
        if (deferred_error_.empty())
            deferred_error_ =
                "process " + std::to_string(pid) + " cannot make the call: " + errno_text(r);
    })));
    processes_[pid].calling = true;
    return INT32_MIN; // going on: its result comes with the board's events
}

void RealBoard::strings_at(Pid pid, std::vector<UserAddr> addresses, std::vector<std::string *> out)
{
    // Each string a piece at a time (within a page: a page is mapped or not as a whole), all of
    // them in one frame, until each has its NUL or reaches memory that cannot be read.
    std::vector<bool> open(addresses.size(), true);
    for (bool more = true; more;) {
        std::vector<std::string> pages(addresses.size());
        std::vector<int32_t> results(addresses.size());
        AgentBatch peeks;
        for (size_t i = 0; i < addresses.size(); i++)
            if (open[i])
                peeks.peek(pid, addresses[i],
                           static_cast<uint32_t>(std::min<UserAddr>(
                               string_piece, page_size - addresses[i] % page_size)),
                           pages[i], results[i]);
        agent_.run(peeks);
        more = false;
        for (size_t i = 0; i < addresses.size(); i++) {
            if (!open[i])
                continue;
            size_t nul = pages[i].find('\0');
            out[i]->append(pages[i], 0, nul);
            addresses[i] += static_cast<UserAddr>(pages[i].size());
            open[i] = results[i] > 0 && nul == std::string::npos;
            more = more || open[i];
        }
    }
}

long RealBoard::call_now(Pid pid, int nr, std::array<uint32_t, 7> args)
{
    Process &p = live(pid);
    if (p.calling)
        throw BoardError("on the real kernel the board reaches a process's memory between its "
                         "calls: process " +
                         std::to_string(pid) + " is in one");
    int32_t r = 0;
    AgentBatch b;
    agent_.run(b.call_now({pid, static_cast<uint32_t>(nr), args}, [&r](int32_t v) { r = v; }));
    check_deferred();
    return r;
}

void RealBoard::start(Pid pid, const Syscall &call)
{
    Process &p = live(pid);
    if (p.in_code || p.calling)
        throw BoardError("process " + std::to_string(pid) + " is still in a call");
    p.in_code = true;
    p.program = nullptr;
    p.end.reset();
    int32_t r = make_call(pid, call);
    if (r != INT32_MIN) {
        p.in_code = false;
        p.end = Outcome{r};
    }
}

void RealBoard::start(Pid pid, std::shared_ptr<UserProgram> program)
{
    Process &p = live(pid);
    if (p.in_code || p.calling)
        throw BoardError("process " + std::to_string(pid) + " is still in a call");
    p.in_code = true;
    p.program = std::move(program);
    p.end.reset();
    Syscall first;
    if (!p.program->next(*this, std::nullopt, first)) {
        p.in_code = false;
        p.end = Outcome{p.program->result()};
        p.program = nullptr;
        return;
    }
    int32_t r = make_call(pid, first);
    if (r != INT32_MIN)
        go_on(pid, r);
}

void RealBoard::go_on(Pid pid, long result)
{
    for (;;) {
        Process &p = processes_[pid];
        if (!p.program) {
            p.in_code = false;
            p.end = Outcome{result};
            return;
        }
        Syscall next;
        if (!p.program->next(*this, result, next)) {
            p.in_code = false;
            p.end = Outcome{p.program->result()};
            p.program = nullptr;
            return;
        }
        int32_t r = make_call(pid, next);
        if (r == INT32_MIN)
            return;
        result = r;
    }
}

bool RealBoard::take(const Settled &s)
{
    bool again = false;
    for (const BoardEvent &e : s.events) {
        auto it = processes_.find(e.pid);
        if (it == processes_.end())
            continue;
        Process &p = it->second;
        switch (e.kind) {
        case BoardEvent::Caught:
            p.caught.push_back(e.value);
            break;
        case BoardEvent::Returned:
            p.calling = false;
            go_on(e.pid, e.value);
            // A program that made its next call: its result comes with the next settle.
            again = again || p.calling;
            break;
        case BoardEvent::Exited:
            p.termination = outcome_of_wait(e.value);
            if (p.in_code)
                p.end = p.termination;
            p.in_code = p.calling = false;
            p.program = nullptr;
            p.executing = false;
            break;
        }
    }
    return again;
}

void RealBoard::settle()
{
    // Nothing set the board going since the last settle, and no process is in its code: it
    // has nothing to tell.
    bool busy = std::any_of(processes_.begin(), processes_.end(),
                            [](const auto &p) { return p.second.in_code || p.second.calling; });
    if (!busy && agent_.traffic().steps == settled_at_)
        return;
    // A program's next call starts as its last one returns: settle again until none did. The
    // kernel's new lines and what the programs wrote come with each look.
    for (bool again = true; again;) {
        Settled s;
        std::string log;
        int32_t logged = 0;
        std::vector<ProgramOutput> output;
        AgentBatch b;
        agent_.run(b.settle(s).syslog(syslog_read, log_chunk, log, logged).output(output));
        check_deferred();
        for (ProgramOutput &o : output)
            program_output_.push_back({o.pid, std::move(o.text)});
        take_log(log);
        if (logged == static_cast<int32_t>(log_chunk))
            read_log();
        again = take(s);
    }
    settled_at_ = agent_.traffic().steps;
}

void RealBoard::check_deferred()
{
    if (!deferred_error_.empty())
        throw BoardError(std::exchange(deferred_error_, {}));
}

std::optional<Outcome> RealBoard::take_end(Pid pid)
{
    auto it = processes_.find(pid);
    if (it == processes_.end())
        return std::nullopt;
    std::optional<Outcome> end = it->second.end;
    it->second.end.reset();
    return end;
}

long RealBoard::map(Pid pid, UserAddr addr, std::size_t len, unsigned prot, unsigned flags)
{
    auto it = processes_.find(pid);
    if (it == processes_.end() || it->second.termination)
        return -board_ESRCH;
    Process &p = it->second;
    if (len == 0 || (flags & map_fixed && addr % page_size))
        return -board_EINVAL;
    UserAddr size = page_up(len);
    if (flags & map_fixed)
        // Memory of the process's own: the agent cannot reach it (peek and poke give -EFAULT).
        return call_now(pid, nr_mmap,
                        {addr, size, prot, map_private | map_anonymous | map_fixed_flag,
                         static_cast<uint32_t>(-1), 0, 0});
    // Mappings of the board's choice come from the process's slot, which the agent reaches.
    if (p.next_map + size > p.slot + kernel_->hello().slot_size)
        return -board_ENOMEM;
    UserAddr at = p.next_map;
    p.next_map += size;
    // The clearing goes with the next request: the range is the slot's, which the agent
    // always reaches.
    AgentBatch zero;
    agent_.defer(std::move(zero.zero(pid, at, size, [this, at](int32_t r) {
        if (r < 0 && deferred_error_.empty())
            deferred_error_ =
                "cannot clear the memory mapped at " + std::to_string(at) + ": " + errno_text(r);
    })));
    if (prot != (prot_read | prot_write)) {
        long r = protect(pid, at, size, prot);
        if (r < 0)
            return r;
    }
    return at;
}

int RealBoard::unmap(Pid pid, UserAddr addr, std::size_t len)
{
    auto it = processes_.find(pid);
    if (it == processes_.end() || it->second.termination)
        return -board_ESRCH;
    // A process in a call cannot unmap: its slot's pages stay until it ends. The board never
    // hands them out again.
    if (it->second.calling)
        return 0;
    // munmap refuses only what is not a range of pages: the rest goes with the next request.
    if (addr % page_size || len == 0)
        return -board_EINVAL;
    AgentBatch b;
    agent_.defer(std::move(
        b.call_now({pid, static_cast<uint32_t>(nr_munmap), {addr, static_cast<uint32_t>(len)}},
                   [this, pid](int32_t r) {
                       // A process that ended took its memory with it.
                       if (r < 0 && r != -board_ESRCH && deferred_error_.empty())
                           deferred_error_ = "process " + std::to_string(pid) +
                                             " cannot unmap its memory: " + errno_text(r);
                   })));
    return 0;
}

int RealBoard::protect(Pid pid, UserAddr addr, std::size_t len, unsigned prot)
{
    auto it = processes_.find(pid);
    if (it == processes_.end() || it->second.termination)
        return -board_ESRCH;
    return static_cast<int>(call_now(pid, nr_mprotect, {addr, static_cast<uint32_t>(len), prot}));
}

long RealBoard::poke(Pid pid, UserAddr addr, const void *src, std::size_t len)
{
    if (len == 0)
        return 0;
    const char *from = static_cast<const char *>(src);
    // Each piece is checked whole before any of it is copied.
    std::vector<int32_t> results((len + memory_chunk - 1) / memory_chunk);
    AgentBatch pokes;
    for (std::size_t at = 0; at < len; at += memory_chunk)
        pokes.poke(pid, addr + static_cast<UserAddr>(at),
                   std::string(from + at, std::min(len - at, memory_chunk)),
                   results[at / memory_chunk]);
    agent_.run(pokes);
    for (int32_t r : results)
        if (r < 0)
            return r;
    return static_cast<long>(len);
}

long RealBoard::peek(Pid pid, UserAddr addr, void *dst, std::size_t len)
{
    char *to = static_cast<char *>(dst);
    size_t pieces = (len + memory_chunk - 1) / memory_chunk;
    std::vector<int32_t> results(pieces);
    std::vector<std::string> bytes(pieces);
    AgentBatch peeks;
    for (std::size_t at = 0; at < len; at += memory_chunk)
        peeks.peek(pid, addr + static_cast<UserAddr>(at),
                   static_cast<uint32_t>(std::min(len - at, memory_chunk)),
                   bytes[at / memory_chunk], results[at / memory_chunk]);
    agent_.run(peeks);
    for (size_t i = 0; i < pieces; i++) {
        if (results[i] < 0)
            return results[i];
        std::memcpy(to + i * memory_chunk, bytes[i].data(), bytes[i].size());
    }
    return static_cast<long>(len);
}

long RealBoard::stat(const std::string &path, NodeInfo &info)
{
    FileStat st{};
    int32_t r = agent_.stat(path, false, st);
    if (r < 0)
        return r;
    info = node_info(path, st);
    return 0;
}

long RealBoard::list_dir(const std::string &path, std::vector<NodeInfo> &entries)
{
    FileStat dir{};
    int32_t is_dir = 0, listed = 0;
    std::vector<DirEntry> names;
    AgentBatch look;
    agent_.run(look.stat(path, false, dir, is_dir).readdir(path, names, listed));
    if (is_dir < 0)
        return is_dir;
    if (listed < 0)
        return listed;
    std::string prefix = path.empty() || path.back() != '/' ? path + "/" : path;
    std::vector<std::string> paths;
    for (const DirEntry &e : names)
        if (e.name != "." && e.name != "..")
            paths.push_back(prefix + e.name);
    std::vector<FileStat> stats(paths.size());
    std::vector<int32_t> results(paths.size());
    AgentBatch each;
    for (size_t i = 0; i < paths.size(); i++)
        each.stat(paths[i], false, stats[i], results[i]);
    agent_.run(each);
    // An entry gone since the directory was read is left out.
    for (size_t i = 0; i < paths.size(); i++)
        if (results[i] == 0)
            entries.push_back(node_info(paths[i], stats[i]));
    return 0;
}

std::vector<OpenFileInfo> RealBoard::open_files(Pid pid)
{
    std::vector<OpenFile> open;
    if (agent_.files(pid, open) < 0)
        return {};
    std::vector<OpenFileInfo> list;
    for (const OpenFile &f : open) {
        const std::string deleted = " (deleted)";
        bool gone =
            f.target.size() >= deleted.size() &&
            f.target.compare(f.target.size() - deleted.size(), deleted.size(), deleted) == 0;
        list.push_back({f.fd, gone ? "" : f.target, f.flags, f.position, false});
    }
    std::sort(list.begin(), list.end(),
              [](const OpenFileInfo &a, const OpenFileInfo &b) { return a.fd < b.fd; });
    return list;
}

std::string RealBoard::char_device_name(unsigned int major, unsigned int)
{
    std::string devices;
    agent_.read_file("/proc/devices", devices);
    std::istringstream in(devices);
    bool character = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "Character devices:") {
            character = true;
            continue;
        }
        if (line.empty() || line == "Block devices:") {
            character = false;
            continue;
        }
        std::istringstream fields(line);
        unsigned number;
        std::string name;
        if (character && fields >> number >> name && number == major)
            return name;
    }
    return "";
}

ClockTime RealBoard::wall_clock()
{
    // The boot's wall time and the time since: to a hundredth of a second.
    std::string stat, uptime;
    int32_t ignored = 0;
    AgentBatch b;
    agent_.run(b.read_file("/proc/stat", stat, ignored).read_file("/proc/uptime", uptime, ignored));
    size_t at = stat.find("btime ");
    long long boot = at == std::string::npos ? 0 : std::atoll(stat.c_str() + at + 6);
    long long sec = std::atoll(uptime.c_str());
    size_t dot = uptime.find('.');
    long long hundredths = dot == std::string::npos ? 0 : std::atoll(uptime.c_str() + dot + 1);
    return {boot + sec, hundredths * 10000000};
}

std::string RealBoard::module_path(const std::string &name)
{
    return module_dir + name + ".ko";
}

std::vector<LoadedModule> RealBoard::loaded_modules()
{
    std::vector<LoadedModule> list;
    std::istringstream in(proc_modules());
    // "name size uses users, state address (taints)"; users "-" for none, "[permanent]," for a
    // module that can never be unloaded.
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        LoadedModule m{};
        std::string users, address, taints;
        if (!(fields >> m.name >> m.size >> m.use_count >> users >> m.state >> address))
            continue;
        fields >> taints;
        m.taints = taints;
        std::istringstream names(users);
        for (std::string user; std::getline(names, user, ',');) {
            if (user == "[permanent]")
                m.permanent = true;
            else if (!user.empty() && user != "-")
                m.users.push_back(user);
        }
        list.push_back(m);
    }
    return list;
}

std::string RealBoard::proc_modules()
{
    std::string text;
    agent_.read_file("/proc/modules", text);
    return text;
}

void RealBoard::read_log()
{
    // Once the board is off the log is what was read of it before.
    if (powered_off_)
        return;
    // Nothing set the board going since the last look: no new lines either.
    if (agent_.traffic().steps == log_read_at_)
        return;
    // A read of new lines that finds none returns at once; one that fills the chunk may have
    // left more.
    std::string text;
    for (int32_t n = static_cast<int32_t>(log_chunk); n == static_cast<int32_t>(log_chunk);) {
        std::string chunk;
        n = agent_.syslog(syslog_read, log_chunk, chunk);
        if (n > 0)
            text += chunk;
    }
    take_log(text);
}

void RealBoard::take_log(const std::string &text)
{
    log_read_at_ = agent_.traffic().steps;
    std::string open =
        open_line_ ? "<" + std::to_string(open_line_->level) + ">" + open_line_->text : "";
    open += text;
    open_line_.reset();
    size_t start = 0;
    for (size_t nl; (nl = open.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = open.substr(start, nl - start);
        int level = 4; // the kernel's default message level
        if (line.size() >= 3 && line[0] == '<' && line[2] == '>' && line[1] >= '0' &&
            line[1] <= '7') {
            level = line[1] - '0';
            line.erase(0, 3);
        }
        if (bug_line(line)) {
            bugs_++;
            bug_reports_.push_back(line);
        }
        lines_.push_back({next_seq_++, level, line});
    }
    if (start < open.size()) {
        std::string line = open.substr(start);
        int level = 4;
        if (line.size() >= 3 && line[0] == '<' && line[2] == '>') {
            level = line[1] - '0';
            line.erase(0, 3);
        }
        open_line_ = LogLine{next_seq_, level, line};
    }
}

std::uint64_t RealBoard::log_mark()
{
    read_log();
    return next_seq_;
}

std::vector<LogLine> RealBoard::log_since(std::uint64_t mark)
{
    read_log();
    std::vector<LogLine> since;
    for (const LogLine &l : lines_)
        if (l.seq >= mark)
            since.push_back(l);
    return since;
}

std::optional<LogLine> RealBoard::log_open()
{
    read_log();
    return open_line_;
}

std::string RealBoard::log_buffer()
{
    if (powered_off_)
        return buffer_at_power_off_;
    std::string text;
    agent_.syslog(syslog_read_all, log_buffer_size, text);
    return text;
}

void RealBoard::log_clear()
{
    read_log();
    std::string ignored;
    agent_.syslog(syslog_clear, 0, ignored);
    lines_.clear();
}

long RealBoard::bug_count()
{
    read_log();
    return bugs_;
}

std::vector<std::string> RealBoard::take_bug_reports()
{
    read_log();
    return std::exchange(bug_reports_, {});
}

std::vector<ConsoleText> RealBoard::take_console_output()
{
    // The console line does not say which process wrote: it is the board's as a whole.
    std::vector<ConsoleText> pieces;
    std::string console = kernel_->console();
    if (console.size() > console_taken_)
        pieces.push_back({0, console.substr(console_taken_)});
    console_taken_ = console.size();
    for (ConsoleText &piece : std::exchange(program_output_, {}))
        pieces.push_back(std::move(piece));
    return pieces;
}

std::optional<CpuStuck> RealBoard::cpu_stuck()
{
    // Kernel code that kept the real CPU would keep the agent from answering at all; the
    // kernel's own watchdog reports it in the log ("BUG: soft lockup").
    return std::nullopt;
}

unsigned long RealBoard::softlockup_thresh()
{
    std::string text;
    agent_.read_file("/proc/sys/kernel/softlockup_thresh", text);
    return std::strtoul(text.c_str(), nullptr, 10);
}

void RealBoard::set_softlockup_thresh(unsigned long seconds)
{
    // The agent writes no files: a process of the board's own does, as sysctl would.
    Pid pid = spawn("sysctl");
    std::string path = "/proc/sys/kernel/softlockup_thresh";
    std::string value = std::to_string(seconds) + "\n";
    UserAddr slot = processes_[pid].slot;
    poke(pid, slot, path.c_str(), path.size() + 1);
    poke(pid, slot + 256, value.data(), value.size());
    long fd = call_now(pid, board_NR_open, {slot, static_cast<uint32_t>(board_O_WRONLY)});
    long written = fd < 0 ? fd
                          : call_now(pid, board_NR_write,
                                     {static_cast<uint32_t>(fd), slot + 256,
                                      static_cast<uint32_t>(value.size())});
    agent_.end(pid);
    processes_.erase(pid);
    if (written < 0)
        throw BoardError("cannot set the soft-lockup watchdog's limit: " +
                         errno_text(static_cast<int32_t>(written)));
}

void RealBoard::power_off()
{
    if (powered_off_)
        return;
    for (auto &[pid, p] : processes_)
        if (!p.termination)
            agent_.end(pid);
    read_log();
    buffer_at_power_off_ = log_buffer();
    powered_off_ = true;
    kernel_->power_off();
    if (std::getenv("TOLM_AGENT_TRAFFIC")) {
        const AgentTraffic &t = agent_.traffic();
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.waited).count();
        std::fprintf(stderr, "board agent: %llu requests in %llu round trips, %lld ms waited\n",
                     static_cast<unsigned long long>(t.requests),
                     static_cast<unsigned long long>(t.round_trips), static_cast<long long>(ms));
    }
}

std::unique_ptr<Board> make_real_board(const std::string &kit, std::string &error)
{
    const std::string source = TOLMSH_SOURCE_DIR;
    KernelOptions o;
    o.kit = kit.empty() ? source + "/../shared/board-linux-2.6.32" : kit;
    const char *agent = std::getenv("TOLM_BOARD_AGENT");
    o.agent = agent ? agent : source + "/build/board/tools/board-agent/board-agent";
    const char *modules = std::getenv("TOLM_BOARD_MODULES");
    // The board target's test of them builds both (ctest --preset board -R real_kernel/modules).
    const std::string built = source + "/build/board/real-kernel-modules";
    std::istringstream dirs(modules ? modules : built + "/board:" + built + "/test");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty())
            o.module_dirs.push_back(dir);
    // The board builds of the tools and examples (tools/board-programs.sh makes the tools').
    const char *programs = std::getenv("TOLM_BOARD_PROGRAMS");
    std::istringstream program_dirs(programs ? programs : source + "/build/board-programs");
    for (std::string dir; std::getline(program_dirs, dir, ':');)
        if (!dir.empty())
            o.program_dirs.push_back(dir);
    try {
        return std::make_unique<RealBoard>(std::make_unique<RealKernel>(o));
    } catch (const BoardError &e) {
        error = e.what();
        return nullptr;
    }
}

} // namespace tolmsh::real
