#include "batch_board.h"

#include "board/board_numbers.h"
#include "put_back.h"

namespace tolmsh
{

template <typename F, typename R>
R BatchBoard::guard(F f, R fallback)
{
    if (gone_)
        return fallback;
    try {
        return f();
    } catch (const BoardError &) {
        gone_ = true;
        throw;
    }
}

template <typename F>
void BatchBoard::guard(F f)
{
    guard([&] { return f(), 0; }, 0);
}

Pid BatchBoard::spawn(const std::string &name, Pid parent)
{
    if (gone_)
        throw BoardError("the board is gone");
    return guard([&] { return to().spawn(name, parent); }, 0);
}
int BatchBoard::exit_process(Pid pid, int status)
{
    return guard([&] { return to().exit_process(pid, status); }, -board_ESRCH);
}
int BatchBoard::kill(Pid pid, int sig)
{
    return guard([&] { return to().kill(pid, sig); }, -board_ESRCH);
}
int BatchBoard::set_signal_action(Pid pid, int sig, Disposition disposition)
{
    return guard([&] { return to().set_signal_action(pid, sig, disposition); }, -board_ESRCH);
}
std::vector<int> BatchBoard::take_caught_signals(Pid pid)
{
    return guard([&] { return to().take_caught_signals(pid); }, std::vector<int>{});
}
std::optional<Outcome> BatchBoard::termination(Pid pid)
{
    // A board that is gone cannot say how its processes ended: none is shown as ended.
    return guard([&] { return to().termination(pid); }, std::optional<Outcome>{});
}
std::vector<ProcessInfo> BatchBoard::processes()
{
    return guard([&] { return to().processes(); }, std::vector<ProcessInfo>{});
}

void BatchBoard::start(Pid pid, const Syscall &call)
{
    if (gone_)
        throw BoardError("the board is gone");
    guard([&] { to().start(pid, call); });
}
void BatchBoard::start(Pid pid, std::shared_ptr<UserProgram> program)
{
    if (gone_)
        throw BoardError("the board is gone");
    guard([&] { ForwardingBoard::start(pid, std::move(program)); });
}
int BatchBoard::exec_program(Pid pid, const std::vector<std::string> &argv)
{
    if (gone_)
        throw BoardError("the board is gone");
    return guard([&] { return to().exec_program(pid, argv); }, -board_ESRCH);
}
void BatchBoard::settle()
{
    guard([&] { to().settle(); });
}
std::optional<Outcome> BatchBoard::take_end(Pid pid)
{
    return guard([&] { return to().take_end(pid); }, std::optional<Outcome>{});
}

long BatchBoard::map(Pid pid, UserAddr addr, std::size_t len, unsigned prot, unsigned flags)
{
    return guard([&] { return to().map(pid, addr, len, prot, flags); }, -long{board_ESRCH});
}
int BatchBoard::unmap(Pid pid, UserAddr addr, std::size_t len)
{
    return guard([&] { return to().unmap(pid, addr, len); }, -board_ESRCH);
}
int BatchBoard::protect(Pid pid, UserAddr addr, std::size_t len, unsigned prot)
{
    return guard([&] { return to().protect(pid, addr, len, prot); }, -board_ESRCH);
}
long BatchBoard::poke(Pid pid, UserAddr addr, const void *src, std::size_t len)
{
    return guard([&] { return to().poke(pid, addr, src, len); }, -long{board_ESRCH});
}
long BatchBoard::peek(Pid pid, UserAddr addr, void *dst, std::size_t len)
{
    return guard([&] { return to().peek(pid, addr, dst, len); }, -long{board_ESRCH});
}

long BatchBoard::stat(const std::string &path, NodeInfo &info)
{
    return guard([&] { return to().stat(path, info); }, -long{board_ENOENT});
}
long BatchBoard::list_dir(const std::string &path, std::vector<NodeInfo> &entries)
{
    return guard([&] { return to().list_dir(path, entries); }, -long{board_ENOENT});
}
std::vector<OpenFileInfo> BatchBoard::open_files(Pid pid)
{
    return guard([&] { return to().open_files(pid); }, std::vector<OpenFileInfo>{});
}
std::string BatchBoard::char_device_name(unsigned int major, unsigned int minor)
{
    return guard([&] { return to().char_device_name(major, minor); }, std::string());
}
ClockTime BatchBoard::wall_clock()
{
    return guard([&] { return to().wall_clock(); }, ClockTime{});
}

std::vector<LoadedModule> BatchBoard::loaded_modules()
{
    return guard([&] { return to().loaded_modules(); }, std::vector<LoadedModule>{});
}
std::string BatchBoard::proc_modules()
{
    return guard([&] { return to().proc_modules(); }, std::string());
}

std::uint64_t BatchBoard::log_mark()
{
    return guard([&] { return to().log_mark(); }, std::uint64_t{0});
}
std::vector<LogLine> BatchBoard::log_since(std::uint64_t mark)
{
    return guard([&] { return to().log_since(mark); }, std::vector<LogLine>{});
}
std::optional<LogLine> BatchBoard::log_open()
{
    return guard([&] { return to().log_open(); }, std::optional<LogLine>{});
}
std::string BatchBoard::log_buffer()
{
    return guard([&] { return to().log_buffer(); }, std::string());
}
void BatchBoard::log_clear()
{
    guard([&] { to().log_clear(); });
}
long BatchBoard::bug_count()
{
    return guard([&] { return to().bug_count(); }, 0L);
}
std::vector<std::string> BatchBoard::take_bug_reports()
{
    return guard([&] { return to().take_bug_reports(); }, std::vector<std::string>{});
}
std::vector<ConsoleText> BatchBoard::take_console_output()
{
    return guard([&] { return to().take_console_output(); }, std::vector<ConsoleText>{});
}

std::optional<CpuStuck> BatchBoard::cpu_stuck()
{
    return guard([&] { return to().cpu_stuck(); }, std::optional<CpuStuck>{});
}
unsigned long BatchBoard::softlockup_thresh()
{
    return guard([&] { return to().softlockup_thresh(); }, 0UL);
}
void BatchBoard::set_softlockup_thresh(unsigned long seconds)
{
    guard([&] { to().set_softlockup_thresh(seconds); });
}

void BatchBoard::power_off()
{
    if (put_back_ || gone_)
        return;
    put_back_ = true;
    try {
        kill_processes(to(), left_);
        unload_modules(to(), left_);
    } catch (const BoardError &e) {
        gone_ = true;
        left_.push_back(e.what());
    }
}

} // namespace tolmsh
