#include "programs/program_calls.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "commands/file_status.h"
#include "commands/flags.h"
#include "commands/strace_args.h"
#include "commands/tolm_control.h"
#include "commands/user_buffer.h"
#include "language/escape.h"
#include "language/numbers.h"
#include "language/script_error.h"
#include "session.h"

#include "board/board_numbers.h"

namespace tolmsh
{

namespace
{

using board_call::Request;

// The buffer of a call: as many bytes as the program may use (the page after them unmapped), or
// the null pointer it passed.
std::shared_ptr<UserBuffer> program_buffer(Session &s, Process &p, const Request &rq,
                                           std::uint32_t size, std::uint32_t usable,
                                           const std::string &data)
{
    BufferSpec spec;
    if (rq.null) {
        spec.kind = BufferSpec::Address;
    } else if (usable < size) {
        spec.kind = BufferSpec::Short;
        spec.usable = usable;
    }
    return std::make_shared<UserBuffer>(s.board(), p.pid, spec, usable < size ? usable : size,
                                        data);
}

// What the buffer holds now, as far as the program may see it.
std::string contents(const UserBuffer &b, size_t n)
{
    std::string bytes;
    return b.read(n, bytes) ? bytes : std::string();
}

std::uint32_t word(long value)
{
    return static_cast<std::uint32_t>(value);
}

// The new descriptor of an open or dup, numbered as the host descriptor the program's library
// holds for it: the descriptors below are filled with copies until the number comes, and the
// copies closed again. Those calls are the library's business, not the program's, and not shown.
class Renumbered : public UserProgram
{
  public:
    Renumbered(Syscall call, long number) : call_(call), number_(number) {}

    bool next(Board &, std::optional<long> previous, Syscall &call) override
    {
        if (!previous) {
            call = call_;
            return true;
        }
        switch (step_) {
        case made:
            if (*previous < 0 || *previous == number_) {
                result_ = *previous;
                return false;
            }
            fd_ = *previous;
            step_ = copying;
            break;
        case copying:
            if (*previous >= 0 && *previous < number_) {
                held_.push_back(*previous);
                break;
            }
            result_ = *previous == number_ ? number_ : *previous < 0 ? *previous : -board_EMFILE;
            held_.push_back(fd_);
            if (*previous >= 0 && *previous != number_)
                held_.push_back(*previous);
            step_ = closing;
            break;
        case closing:
            break;
        }
        if (step_ == copying) {
            call = {board_NR_dup, {word(fd_)}};
            return true;
        }
        if (held_.empty())
            return false;
        call = {board_NR_close, {word(held_.front())}};
        held_.erase(held_.begin());
        return true;
    }

    long result() const override { return result_; }

  private:
    Syscall call_;
    long number_;
    enum { made, copying, closing } step_ = made;
    long fd_ = -1, result_ = 0;
    std::vector<long> held_;
};

SystemCall open_call(Session &s, Process &p, const Request &rq, const std::string &path,
                     CallReply reply)
{
    const std::uint32_t flags = rq.arg[0], mode = rq.arg[1];
    const long number = rq.arg[board_call::number_arg];
    SystemCall sc;
    sc.text.name = "open";
    sc.text.in = {quote_text(path, s.options.strsize), open_flags_string(flags)};
    if (flags & board_O_CREAT) {
        char m[16];
        snprintf(m, sizeof m, "%#o", mode);
        sc.text.in.push_back(m);
    }
    sc.strings = std::make_shared<UserStrings>(s.board(), p.pid, std::vector<std::string>{path});
    sc.program = std::make_shared<Renumbered>(
        Syscall{board_NR_open, {(*sc.strings)[0], flags, mode}}, number);
    sc.leave = [reply](long result, CallText &, std::string &) { reply(result, ""); };
    return sc;
}

SystemCall descriptor_call(const char *name, const Request &rq, CallReply reply)
{
    const int fd = rq.fd;
    const long number = rq.arg[board_call::number_arg];
    const bool dup = rq.op == board_call::op_dup;
    SystemCall sc;
    sc.text.name = name;
    sc.text.in = {std::to_string(fd)};
    if (dup)
        sc.program = std::make_shared<Renumbered>(Syscall{board_NR_dup, {word(fd)}}, number);
    else
        sc.enter = {board_NR_close, {word(fd)}};
    sc.leave = [reply](long result, CallText &, std::string &) { reply(result, ""); };
    return sc;
}

SystemCall read_call(Session &s, Process &p, const Request &rq, CallReply reply)
{
    const int fd = rq.fd;
    const std::uint32_t count = rq.arg[0], usable = rq.arg[1];
    auto buffer = program_buffer(s, p, rq, count, usable, "");
    const UserAddr addr = buffer->address();
    SystemCall sc;
    sc.text.name = "read";
    sc.text.in = {std::to_string(fd)};
    sc.text.has_out = true;
    sc.enter = {board_NR_read, {word(fd), addr, count}};
    sc.leave = [&s, buffer, count, usable, reply](long result, CallText &text, std::string &) {
        text.out = {result >= 0
                        ? shown_bytes(*buffer, static_cast<size_t>(result), s.options.strsize)
                        : address_text(buffer->address()),
                    std::to_string(count)};
        size_t back = result > 0 ? std::min<size_t>(static_cast<size_t>(result), usable) : 0;
        reply(result, contents(*buffer, back));
    };
    sc.buffer = buffer;
    return sc;
}

SystemCall write_call(Session &s, Process &p, const Request &rq, const std::string &data,
                      CallReply reply)
{
    const int fd = rq.fd;
    const std::uint32_t count = rq.arg[0], usable = rq.arg[1];
    auto buffer = program_buffer(s, p, rq, count, usable, data);
    const UserAddr addr = buffer->address();
    SystemCall sc;
    sc.text.name = "write";
    sc.text.in = {std::to_string(fd), shown_bytes(*buffer, count, s.options.strsize),
                  std::to_string(count)};
    sc.enter = {board_NR_write, {word(fd), addr, count}};
    sc.leave = [reply](long result, CallText &, std::string &) { reply(result, ""); };
    sc.buffer = buffer;
    return sc;
}

SystemCall lseek_call(const Request &rq, CallReply reply)
{
    const int fd = rq.fd;
    const auto offset = static_cast<std::int32_t>(rq.arg[0]);
    const auto whence = static_cast<int>(rq.arg[1]);
    static const char *const whences[] = {"SEEK_SET", "SEEK_CUR", "SEEK_END"};
    SystemCall sc;
    sc.text.name = "lseek";
    sc.text.in = {std::to_string(fd), std::to_string(offset),
                  whence >= 0 && whence < 3 ? whences[whence] : std::to_string(whence)};
    sc.enter = {board_NR_lseek, {word(fd), word(offset), word(whence)}};
    sc.leave = [reply](long result, CallText &, std::string &) { reply(result, ""); };
    return sc;
}

SystemCall dup2_call(const Request &rq, CallReply reply)
{
    const int fd = rq.fd, newfd = static_cast<std::int32_t>(rq.arg[0]);
    SystemCall sc;
    sc.text.name = "dup2";
    sc.text.in = {std::to_string(fd), std::to_string(newfd)};
    sc.enter = {board_NR_dup2, {word(fd), word(newfd)}};
    sc.leave = [reply](long result, CallText &, std::string &) { reply(result, ""); };
    return sc;
}

// fcntl64, as the board's C library calls fcntl: the flags it reads and sets by name.
SystemCall fcntl_call(const Request &rq, CallReply reply)
{
    const int fd = rq.fd;
    const std::uint32_t cmd = rq.arg[0], arg = rq.arg[1];
    const long number = rq.arg[board_call::number_arg];
    const bool dupfd = cmd == static_cast<std::uint32_t>(board_F_DUPFD) ||
                       cmd == static_cast<std::uint32_t>(board_F_DUPFD_CLOEXEC);
    const bool getfl = cmd == static_cast<std::uint32_t>(board_F_GETFL);
    const bool getfd = cmd == static_cast<std::uint32_t>(board_F_GETFD);
    SystemCall sc;
    sc.text.name = "fcntl64";
    sc.text.in = {std::to_string(fd), fcntl_cmd_string(cmd)};
    if (cmd == static_cast<std::uint32_t>(board_F_SETFL))
        sc.text.in.push_back(open_flags_string(arg));
    else if (cmd == static_cast<std::uint32_t>(board_F_SETFD))
        sc.text.in.push_back(fd_flags_string(arg));
    else if (!getfl && !getfd)
        sc.text.in.push_back(std::to_string(arg));
    const Syscall call{board_NR_fcntl64, {word(fd), cmd, arg}};
    if (dupfd)
        sc.program = std::make_shared<Renumbered>(call, number);
    else
        sc.enter = call;
    sc.leave = [reply, getfl, getfd](long result, CallText &text, std::string &) {
        if (result >= 0 && (getfl || getfd)) {
            const auto flags = static_cast<std::uint32_t>(result);
            text.note =
                "(flags " + (getfl ? open_flags_string(flags) : fd_flags_string(flags)) + ")";
        }
        reply(result, "");
    };
    return sc;
}

// fstat64 and stat64 fill the board's record in the process's memory; it goes back as it is.
SystemCall stat_call(Session &s, Process &p, const Request &rq, const std::string &path,
                     CallReply reply)
{
    const bool by_path = rq.op == board_call::op_stat;
    const int fd = rq.fd;
    const std::uint32_t usable = rq.arg[0];
    auto buffer = program_buffer(s, p, rq, sizeof(Stat64), usable, "");
    const UserAddr addr = buffer->address();
    SystemCall sc;
    sc.text.name = by_path ? "stat64" : "fstat64";
    sc.text.in = {by_path ? quote_text(path, s.options.strsize) : std::to_string(fd)};
    sc.text.has_out = true;
    if (by_path) {
        sc.strings =
            std::make_shared<UserStrings>(s.board(), p.pid, std::vector<std::string>{path});
        sc.enter = {board_NR_stat64, {(*sc.strings)[0], addr}};
    } else {
        sc.enter = {board_NR_fstat64, {word(fd), addr}};
    }
    sc.leave = [buffer, usable, reply](long result, CallText &text, std::string &) {
        std::string record = result == 0 ? contents(*buffer, sizeof(Stat64)) : "";
        if (record.size() == sizeof(Stat64)) {
            Stat64 st;
            memcpy(&st, record.data(), sizeof st);
            text.out = {stat64_text(st)};
        } else {
            text.out = {address_text(buffer->address())};
        }
        reply(result, record.substr(0, usable));
    };
    sc.buffer = buffer;
    return sc;
}

std::string entries_text(const std::string &bytes, bool revents)
{
    std::vector<PollFd> fds(bytes.size() / sizeof(PollFd));
    if (!fds.empty())
        memcpy(fds.data(), bytes.data(), fds.size() * sizeof(PollFd));
    return pollfds_text(fds, revents);
}

SystemCall poll_call(Session &s, Process &p, const Request &rq, const std::string &entries,
                     CallReply reply)
{
    const std::uint32_t nfds = rq.arg[0];
    const auto timeout = static_cast<std::int32_t>(rq.arg[1]);
    if (entries.size() != nfds * sizeof(PollFd))
        throw ScriptError("poll: " + std::to_string(nfds) + " entries in " +
                          std::to_string(entries.size()) + " bytes");
    auto buffer =
        std::make_shared<UserBuffer>(s.board(), p.pid, BufferSpec{}, entries.size(), entries);
    const UserAddr addr = buffer->address();
    SystemCall sc;
    sc.text.name = "poll";
    sc.text.in = {entries_text(entries, false), std::to_string(nfds), std::to_string(timeout)};
    sc.enter = {board_NR_poll, {addr, nfds, word(timeout)}};
    sc.leave = [buffer, size = entries.size(), reply](long result, CallText &text, std::string &) {
        std::string now = contents(*buffer, size);
        if (result == 0)
            text.note = "(Timeout)";
        else if (result > 0)
            text.note = "(" + entries_text(now, true) + ")";
        reply(result, now);
    };
    sc.buffer = buffer;
    return sc;
}

SystemCall ioctl_call(Session &s, Process &p, const Request &rq, const std::string &data,
                      CallReply reply)
{
    const int fd = rq.fd;
    const std::uint32_t cmd = rq.arg[0], size = rq.arg[2], usable = rq.arg[3];
    SystemCall sc;
    sc.text.name = "ioctl";
    sc.text.in = {std::to_string(fd), ioctl_cmd_string(cmd)};
    if (size == 0) {
        const std::uint32_t value = rq.arg[1];
        sc.text.in.push_back(value < 0x10000 ? std::to_string(value) : hex(value));
        sc.enter = {board_NR_ioctl, {word(fd), cmd, value}};
        sc.leave = [reply](long result, CallText &, std::string &) { reply(result, ""); };
        return sc;
    }
    auto buffer = program_buffer(s, p, rq, size, usable, data);
    const UserAddr addr = buffer->address();
    sc.enter = {board_NR_ioctl, {word(fd), cmd, addr}};
    // tolm's records are decoded as the console's own ioctl decodes them.
    const size_t record_size = control_record_size(cmd);
    std::string record;
    const bool decoded = record_size > 0 && buffer->read(record_size, record);
    // An int the call reads or fills shows as strace shows one, once the call returned: [1].
    const bool is_int = !decoded && size == sizeof(std::int32_t) && usable == size;
    if (is_int)
        sc.text.has_out = true;
    else
        sc.text.in.push_back(decoded ? control_entry_text(cmd, record) : address_text(addr));
    sc.leave = [&s, buffer, cmd, usable, record_size, decoded, is_int,
                reply](long result, CallText &text, std::string &after) {
        std::string now = contents(*buffer, usable);
        if (is_int) {
            std::int32_t v = 0;
            memcpy(&v, now.data(), std::min(now.size(), sizeof v));
            text.out = {"[" + std::to_string(v) + "]"};
        }
        if (decoded && result == 0 && now.size() >= record_size) {
            std::string changed = control_exit_text(cmd, now.substr(0, record_size));
            if (!changed.empty())
                text.update = " => " + changed;
        }
        if (s.options.dump && !now.empty())
            after = hex_dump(reinterpret_cast<const uint8_t *>(now.data()), now.size());
        reply(result, now);
    };
    sc.buffer = buffer;
    return sc;
}

} // namespace

SystemCall program_call(Session &s, Process &p, const Request &rq, const std::string &data,
                        CallReply reply)
{
    switch (rq.op) {
    case board_call::op_open:
        return open_call(s, p, rq, data, std::move(reply));
    case board_call::op_close:
        return descriptor_call("close", rq, std::move(reply));
    case board_call::op_dup:
        return descriptor_call("dup", rq, std::move(reply));
    case board_call::op_read:
        return read_call(s, p, rq, std::move(reply));
    case board_call::op_write:
        return write_call(s, p, rq, data, std::move(reply));
    case board_call::op_lseek:
        return lseek_call(rq, std::move(reply));
    case board_call::op_poll:
        return poll_call(s, p, rq, data, std::move(reply));
    case board_call::op_ioctl:
        return ioctl_call(s, p, rq, data, std::move(reply));
    case board_call::op_dup2:
        return dup2_call(rq, std::move(reply));
    case board_call::op_fcntl:
        return fcntl_call(rq, std::move(reply));
    case board_call::op_fstat:
    case board_call::op_stat:
        return stat_call(s, p, rq, data, std::move(reply));
    }
    throw ScriptError("a program asked for call " + std::to_string(rq.op) + ", which is none");
}

} // namespace tolmsh
