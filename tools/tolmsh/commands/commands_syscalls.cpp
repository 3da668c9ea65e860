// System calls of a process: open, close, read, write, lseek, poll, ioctl, dup. Each is shown as
// strace shows it; with '&' it goes on in the background.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "language/arguments.h"
#include "commands/commands.h"
#include "language/script_error.h"
#include "language/escape.h"
#include "commands/event_snapshot.h"
#include "commands/flags.h"
#include "language/numbers.h"
#include "commands/processes.h"
#include "commands/strace_args.h"
#include "session.h"
#include "commands/tolm_control.h"
#include "sweep/message_ledger.h"

#include "board/board_numbers.h"
#include "commands/emulated_only.h"

namespace tolmsh
{

namespace
{

// How a buffer the process passes is shown, at the session's strsize.
std::string shown_bytes(const Session &s, const UserBuffer &b, size_t n)
{
    return shown_bytes(b, n, s.options.strsize);
}

// Callers may hand over a call's raw result as n: an error (negative) or an empty transfer (0)
// yields no dump, as does dumping switched off or memory that the process cannot read.
std::string dump_of(const Session &s, const UserBuffer &b, long n)
{
    std::string bytes;
    if (!s.options.dump || n <= 0 || !b.read(static_cast<size_t>(n), bytes))
        return "";
    return hex_dump(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

// The common last step of the system calls here: the command builds the SystemCall, and this adds
// the result variable and the background flag from the command line. A new call should end here
// too, or "VAR =" and "&" would have no effect on it.
int make_call(Session &s, Invocation &call, SystemCall sc)
{
    sc.result_variable = call.result_variable;
    return s.processes().call(*call.process, std::move(sc), call.background);
}

// buf=KIND, where a buffer that waits for the console to resolve its faults needs the emulated
// board.
BufferSpec buffer_spec(Session &s, Invocation &call)
{
    BufferSpec spec = take_buffer_spec(call);
    if (spec.kind == BufferSpec::Fault)
        emulation(s, "buf=fault", EmulatedOnly::user_faults);
    return spec;
}

// A call of that number whose arguments are words.
Syscall syscall_of(int number, std::initializer_list<std::uint32_t> args)
{
    Syscall c;
    c.number = number;
    size_t i = 0;
    for (std::uint32_t a : args)
        c.args[i++] = a;
    return c;
}

std::uint32_t word(long value)
{
    return static_cast<std::uint32_t>(value);
}

// Takes the full int range, negatives included, so that a script can pass a bad descriptor and see
// the board's own error.
int fd_argument(const Invocation &call, size_t i)
{
    return static_cast<int>(number_argument(call, i, "file descriptor", INT32_MIN, INT32_MAX));
}

int open_call(Session &s, Invocation &call)
{
    if (call.args.size() < 2 || call.args.size() > 4)
        usage_error(call);
    std::string path = call.args[1];
    uint32_t flags = 0, mode = 0666;
    if (call.args.size() > 2 && !parse_open_flags(call.args[2], flags))
        throw ScriptError("open: bad flags '" + call.args[2] + "'");
    if (call.args.size() > 3)
        mode = static_cast<uint32_t>(number_argument(call, 3, "mode", 0, 07777));
    SystemCall sc;
    sc.text.name = "open";
    sc.text.in = {quote_text(path, s.options.strsize), open_flags_string(flags)};
    // The mode matters, and strace shows it, only when the call may create the file.
    if (call.args.size() > 3 || (flags & board_O_CREAT)) {
        char m[16];
        snprintf(m, sizeof m, "%#o", mode);
        sc.text.in.push_back(m);
    }
    sc.strings =
        std::make_shared<UserStrings>(s.board(), call.process->pid, std::vector<std::string>{path});
    sc.enter = syscall_of(board_NR_open, {(*sc.strings)[0], flags, mode});
    return make_call(s, call, std::move(sc));
}

// close and dup: a call whose one argument is the descriptor.
int descriptor_call(Session &s, Invocation &call, const char *name, int number)
{
    if (call.args.size() != 2)
        usage_error(call);
    int fd = fd_argument(call, 1);
    SystemCall sc;
    sc.text.name = name;
    sc.text.in = {std::to_string(fd)};
    sc.enter = syscall_of(number, {word(fd)});
    return make_call(s, call, std::move(sc));
}

int close_call(Session &s, Invocation &call)
{
    return descriptor_call(s, call, "close", board_NR_close);
}

int dup_call(Session &s, Invocation &call)
{
    return descriptor_call(s, call, "dup", board_NR_dup);
}

int read_call(Session &s, Invocation &call)
{
    BufferSpec spec = buffer_spec(s, call);
    int fill = take_fill_byte(call);
    if (call.args.size() != 3)
        usage_error(call);
    int fd = fd_argument(call, 1);
    uint32_t count = u32_argument(call, 2, "count");
    size_t size = spec.kind == BufferSpec::Short ? spec.usable : count;
    auto buffer = std::make_shared<UserBuffer>(s.board(), call.process->pid, spec, size, "", fill);
    UserAddr addr = buffer->address();
    // Known before the call: the descriptor may be closed by the time it returns.
    bool events = reads_event_channel(s.board(), call.process->pid, fd);
    bool messages = s.messages && reads_tolm_minor(s.board(), call.process->pid, fd, 0);
    Process *process = call.process;
    SystemCall sc;
    sc.text.name = "read";
    sc.text.in = {std::to_string(fd)};
    sc.text.has_out = true;
    sc.enter = syscall_of(board_NR_read, {word(fd), addr, count});
    // A filled buffer is dumped whole, to show what the call wrote beyond its result.
    long dumped = fill < 0 ? -1 : static_cast<long>(size);
    sc.leave = [&s, buffer, count, events, messages, process, dumped](long result, CallText &text,
                                                                      std::string &after) {
        std::string message;
        if (messages && result > 0 && buffer->read(static_cast<size_t>(result), message))
            s.messages->read(message);
        text.out = {result >= 0 ? shown_bytes(s, *buffer, static_cast<size_t>(result))
                                : address_text(buffer->address()),
                    std::to_string(count)};
        std::string snapshot;
        if (events && result == static_cast<long>(event_snapshot_size) &&
            buffer->read(event_snapshot_size, snapshot))
            for (const std::string &line : event_snapshot_lines(snapshot))
                after += s.processes().prefix(*process) + "  " + line + "\n";
        after += dump_of(s, *buffer, dumped < 0 ? result : dumped);
    };
    sc.buffer = buffer;
    return make_call(s, call, std::move(sc));
}

int write_call(Session &s, Invocation &call)
{
    BufferSpec spec = buffer_spec(s, call);
    if (call.args.size() < 3 || call.args.size() > 4)
        usage_error(call);
    int fd = fd_argument(call, 1);
    std::string data;
    if (!unescape(call.args[2], data))
        throw ScriptError("write: bad escape in '" + call.args[2] + "'");
    uint32_t count =
        call.args.size() > 3 ? u32_argument(call, 3, "count") : static_cast<uint32_t>(data.size());
    size_t size = std::max<size_t>(count, data.size());
    if (spec.kind == BufferSpec::Short)
        size = spec.usable;
    auto buffer = std::make_shared<UserBuffer>(s.board(), call.process->pid, spec, size, data);
    UserAddr addr = buffer->address();
    SystemCall sc;
    sc.text.name = "write";
    std::string shown = shown_bytes(s, *buffer, count);
    sc.text.in = {std::to_string(fd), shown, std::to_string(count)};
    sc.enter = syscall_of(board_NR_write, {word(fd), addr, count});
    bool sends = s.messages && writes_board_msg(s.board(), call.process->pid, fd);
    sc.leave = [&s, buffer, sends](long result, CallText &, std::string &after) {
        std::string message;
        if (sends && result >= 0 && buffer->read(static_cast<size_t>(result), message))
            s.messages->sent(message);
        after = dump_of(s, *buffer, result);
    };
    sc.buffer = buffer;
    return make_call(s, call, std::move(sc));
}

int lseek_call(Session &s, Invocation &call)
{
    if (call.args.size() != 4)
        usage_error(call);
    int fd = fd_argument(call, 1);
    int32_t offset = static_cast<int32_t>(number_argument(call, 2, "offset", INT32_MIN, INT32_MAX));
    static const char *const whences[] = {"SEEK_SET", "SEEK_CUR", "SEEK_END"};
    int whence = -1;
    for (int i = 0; i < 3; i++)
        if (call.args[3] == whences[i])
            whence = i;
    if (whence < 0)
        whence = static_cast<int>(number_argument(call, 3, "whence", INT32_MIN, INT32_MAX));
    SystemCall sc;
    sc.text.name = "lseek";
    sc.text.in = {std::to_string(fd), std::to_string(offset),
                  whence >= 0 && whence < 3 ? whences[whence] : std::to_string(whence)};
    sc.enter = syscall_of(board_NR_lseek, {word(fd), word(offset), word(whence)});
    return make_call(s, call, std::move(sc));
}

int poll_call(Session &s, Invocation &call)
{
    BufferSpec spec = buffer_spec(s, call);
    if (call.args.size() < 2)
        usage_error(call);
    std::vector<PollFd> fds;
    for (size_t i = 1; i + 1 < call.args.size(); i++) {
        const std::string &a = call.args[i];
        size_t colon = a.find(':');
        long long fd = 0;
        uint32_t events = 0;
        if (colon == std::string::npos ||
            !parse_integer(a.substr(0, colon), fd, INT32_MIN, INT32_MAX) ||
            !parse_poll_events(a.substr(colon + 1), events) || events > 0xffff)
            throw ScriptError("poll: bad entry '" + a + "' (FD:EVENTS)");
        fds.push_back({static_cast<int32_t>(fd), static_cast<int16_t>(events), 0});
    }
    long timeout = static_cast<long>(
        number_argument(call, call.args.size() - 1, "timeout", INT32_MIN, INT32_MAX));
    std::string bytes(fds.size() * sizeof(PollFd), '\0');
    if (!fds.empty())
        memcpy(bytes.data(), fds.data(), bytes.size());
    auto buffer =
        std::make_shared<UserBuffer>(s.board(), call.process->pid, spec, bytes.size(), bytes);
    UserAddr addr = buffer->address();
    uint32_t nfds = static_cast<uint32_t>(fds.size());
    std::string now;
    bool readable = buffer->read(bytes.size(), now);
    SystemCall sc;
    sc.text.name = "poll";
    sc.text.in = {readable ? pollfds_text(fds, false) : address_text(addr), std::to_string(nfds),
                  std::to_string(timeout)};
    sc.enter = syscall_of(board_NR_poll, {addr, nfds, word(timeout)});
    sc.leave = [buffer, nfds](long result, CallText &text, std::string &) {
        if (result == 0) {
            text.note = "(Timeout)";
            return;
        }
        std::string now;
        if (result < 0 || !buffer->read(nfds * sizeof(PollFd), now))
            return;
        std::vector<PollFd> after(nfds);
        memcpy(after.data(), now.data(), now.size());
        text.note = '(';
        text.note += pollfds_text(after, true);
        text.note += ')';
    };
    sc.buffer = buffer;
    return make_call(s, call, std::move(sc));
}

// The argument of an ioctl: a number passed as it is, or a buffer that the call reads or fills.
struct IoctlArgument {
    // What is passed to the call as its third argument: the number itself, or the buffer's address
    // once there is one.
    uint32_t value = 0;
    // Null for a plain number; ioctl_call tells the two kinds apart by this.
    std::shared_ptr<UserBuffer> buffer;
    size_t size = 0;     // of the buffer
    bool is_int = false; // int:N, shown as strace shows an int the call reads: [N]
};

IoctlArgument ioctl_argument(Session &s, const Invocation &call, const std::string &arg,
                             const BufferSpec &spec)
{
    IoctlArgument a;
    std::string bytes;
    long long n = 0;
    if (arg.compare(0, 4, "int:") == 0) {
        if (!parse_integer(arg.substr(4), n, INT32_MIN, UINT32_MAX))
            throw ScriptError("ioctl: bad int '" + arg + "'");
        int32_t v = static_cast<int32_t>(n);
        bytes.assign(sizeof v, '\0');
        memcpy(bytes.data(), &v, sizeof v); // in the process's own byte order
        a.is_int = true;
    } else if (arg.compare(0, 4, "buf:") == 0) {
        if (!parse_integer(arg.substr(4), n, 0, 1 << 16))
            throw ScriptError("ioctl: bad buffer size '" + arg + "'");
        bytes.assign(static_cast<size_t>(n), '\0');
    } else if (arg.compare(0, 5, "data:") == 0) {
        if (!unescape(arg.substr(5), bytes))
            throw ScriptError("ioctl: bad escape in '" + arg + "'");
    } else if (control_record(arg, bytes)) {
        // tolm's records: netinfo:NAME, reset:NAME, poll:PERIOD_MS,IF_COUNT.
    } else {
        if (spec.kind != BufferSpec::Plain)
            throw ScriptError("ioctl: buf= needs a buffer argument (int:, buf: or data:)");
        if (!parse_u32(arg, a.value))
            throw ScriptError("ioctl: bad argument '" + arg + "'");
        return a;
    }
    a.size = bytes.size();
    a.buffer = std::make_shared<UserBuffer>(s.board(), call.process->pid, spec, a.size, bytes);
    a.value = a.buffer->address();
    return a;
}

int ioctl_call(Session &s, Invocation &call)
{
    BufferSpec spec = buffer_spec(s, call);
    if (call.args.size() < 3 || call.args.size() > 4)
        usage_error(call);
    int fd = fd_argument(call, 1);
    uint32_t cmd = 0;
    if (!parse_ioctl_cmd(call.args[2], cmd))
        throw ScriptError("ioctl: bad command '" + call.args[2] + "'");
    IoctlArgument arg = ioctl_argument(s, call, call.args.size() > 3 ? call.args[3] : "0", spec);

    SystemCall sc;
    sc.text.name = "ioctl";
    sc.text.in = {std::to_string(fd), ioctl_cmd_string(cmd)};
    uint32_t value = arg.value;
    sc.enter = syscall_of(board_NR_ioctl, {word(fd), cmd, value});
    sc.buffer = arg.buffer;

    // A record of tolm's commands that the process can read is decoded on entry and, after a
    // success, as the call left it; the hex dump shows all of it either way.
    size_t record_size = control_record_size(cmd);
    std::string record;
    if (arg.buffer && record_size > 0 && arg.buffer->read(record_size, record)) {
        sc.text.in.push_back(control_entry_text(cmd, record));
        sc.leave = [&s, arg, cmd, record_size](long result, CallText &text, std::string &after) {
            std::string now;
            if (result == 0 && arg.buffer->read(record_size, now)) {
                std::string changed = control_exit_text(cmd, now);
                if (!changed.empty())
                    text.update = " => " + changed;
            }
            after = dump_of(s, *arg.buffer, static_cast<long>(arg.size));
        };
        return make_call(s, call, std::move(sc));
    }

    // The argument is shown once the call returned, as strace shows what it filled in.
    sc.text.has_out = true;
    sc.leave = [&s, arg](long, CallText &text, std::string &after) {
        std::string bytes;
        if (!arg.buffer) {
            text.out = {arg.value < 0x10000 ? std::to_string(arg.value) : hex(arg.value)};
        } else if (arg.is_int && arg.buffer->read(sizeof(int32_t), bytes)) {
            int32_t v;
            memcpy(&v, bytes.data(), sizeof v);
            text.out = {"[" + std::to_string(v) + "]"};
        } else {
            text.out = {address_text(arg.value)};
            after = dump_of(s, *arg.buffer, static_cast<long>(arg.size));
        }
    };
    return make_call(s, call, std::move(sc));
}

// All are SystemCall commands, and each function here ends in make_call, which honours the result
// variable and "&".
const Command commands[] = {
    {"open", "open PATH [FLAGS] [MODE]", "open a file: FLAGS such as O_RDWR|O_NONBLOCK",
     Command::SystemCall, open_call},
    {"close", "close FD", "close a file descriptor", Command::SystemCall, close_call},
    {"read", "read FD COUNT [buf=KIND] [fill=BYTE]",
     "read into a buffer of COUNT bytes (each BYTE before the call)", Command::SystemCall,
     read_call},
    {"write", "write FD DATA [COUNT] [buf=KIND]", "write DATA (escapes such as \\n \\x00 decoded)",
     Command::SystemCall, write_call},
    {"lseek", "lseek FD OFFSET SEEK_SET|SEEK_CUR|SEEK_END", "move a file's position",
     Command::SystemCall, lseek_call},
    {"poll", "poll FD:EVENTS... TIMEOUT_MS [buf=KIND]",
     "wait for events (POLLIN|POLLOUT ...); a negative timeout waits forever", Command::SystemCall,
     poll_call},
    {"ioctl", "ioctl FD CMD [NUMBER|int:N|buf:SIZE|data:BYTES|RECORD] [buf=KIND]",
     "a control command; RECORD one of tolm's: netinfo:NAME, reset:NAME, poll:MS,COUNT",
     Command::SystemCall, ioctl_call},
    {"dup", "dup FD", "duplicate a file descriptor", Command::SystemCall, dup_call},
};

} // namespace

// The heading also explains the KIND words of buf=, which the usage lines above only name; a new
// kind has to be added here.
const CommandGroup syscall_commands = {
    "System calls (NAME: [VAR =] call ... [&]; KIND: readonly, short:N, unmapped, kernel, fault, "
    "null, 0xADDR)",
    commands};

} // namespace tolmsh
