/* System calls of a process: open, close, read, write, lseek, poll, ioctl, dup. Each is shown as
 * strace shows it; with '&' it goes on in the background. */

#include "abi.h"
#include "buffers.h"
#include "channel.h"
#include "commands.h"
#include "escape.h"
#include "event_snapshot.h"
#include "fail.h"
#include "flags.h"
#include "lib.h"
#include "numbers.h"
#include "processes.h"
#include "session.h"
#include "tolm_control.h"

/* A pointer as strace shows it. */
static const char *address_text(uint32_t addr)
{
    /* The hex text comes from the arena, so callers hand it on without freeing it; address 0 gives
       the literal NULL instead. */
    return addr == 0 ? "NULL" : arena_printf("%#x", addr);
}

/* How a buffer the process passes is shown: the bytes in it, or its address when the process
 * cannot read them. As strace, only the bytes shown are read. */
static const char *shown_bytes(const struct user_buffer *b, size_t n)
{
    /* At most options.strsize bytes are asked for: with a limit of 32 and n of 100, 32 bytes are
       read, so a buffer unreadable further on still shows its start. */
    const size_t shown = n < options.strsize ? n : options.strsize;
    const uint8_t *bytes = buffer_read(b, shown);
    if (!bytes)
        return address_text(b->address);
    struct text t = text_new();
    quote_bytes(&t, bytes, shown, options.strsize);
    /* quote_bytes was told the data is just shown bytes long, so it adds no dots itself; the cut
       against the full n has to be marked here. */
    if (n > shown)
        text_adds(&t, "...");
    return t.s;
}

/* Appends a hex dump of the first n bytes when options.dump is set. Callers pass a call's result
   straight in: zero or a negative error reads nothing, and a buffer that cannot be read is left
   out silently. */
static void dump_of(struct text *after, const struct user_buffer *b, long n)
{
    const uint8_t *bytes = n > 0 ? buffer_read(b, (size_t)n) : NULL;
    if (options.dump && bytes)
        hex_dump(after, bytes, (size_t)n);
}

/* Starts the record that a call's text and its leave function share. Zeroing it matters to the
   callers: has_out and events start false, leave starts NULL and arg_kind starts as ARG_NUMBER, so
   each command sets just what differs. */
static struct call new_call(const struct invocation *inv, const char *name)
{
    struct call c;
    memset(&c, 0, sizeof c);
    copy_string(c.text.name, sizeof c.text.name, name);
    /* The name is copied into a fixed array, and one that does not fit is a script error, not a
       shortened name that would set a different variable. */
    if (inv->result_variable &&
        !copy_string(c.result_variable, sizeof c.result_variable, inv->result_variable))
        fail("variable name '%s' too long", inv->result_variable);
    return c;
}

/* Builds the request for system call nr. Fields not named here start at zero, so no range is
   protected until protect() fills it in. */
static struct request new_request(int nr, long a0, long a1, long a2)
{
    struct request r = {.kind = REQUEST_CALL, .nr = nr};
    /* Arguments are stored as 32-bit words and keep their bits: a count of 4294967295 is stored as
       -1, which is the same 0xffffffff. */
    r.args[0] = (int32_t)a0;
    r.args[1] = (int32_t)a1;
    r.args[2] = (int32_t)a2;
    return r;
}

/* Copies the buffer's protection range into the request. It has to follow buffer_make, which sets
   up the buffer; for an ioctl with a plain number the buffer is still all zero, and so is the
   range. */
static void protect(struct request *r, const struct user_buffer *b)
{
    r->protect_addr = b->protect_addr;
    r->protect_len = b->protect_len;
    r->protect_prot = b->protect_prot;
}

/* The last step of each command here: the call's text, buffer and request must be complete before
   it. The background flag comes from the command line's '&', and the value returned becomes the
   command's status. */
static int make_call(struct invocation *inv, const struct call *c, const struct request *r)
{
    return process_call(inv->process, c, r, inv->background);
}

/* Removes a "buf=KIND" word from the arguments and returns its spec (plain when there is none). */
static struct buffer_spec take_buffer_spec(struct invocation *call)
{
    struct buffer_spec spec = {BUFFER_PLAIN, 0, 0};
    /* The search starts at 1 to leave the command's name alone. Callers run this before they check
       argc or use positions, so the word may stand anywhere among the arguments. */
    for (size_t i = 1; i < call->argc; i++) {
        if (!starts_with(call->args[i], "buf="))
            continue;
        if (!parse_buffer_spec(call->args[i] + 4, &spec))
            fail("%s: bad buffer '%s'", call->args[0], call->args[i]);
        /* The loop also moves the NULL that ends the list: with argc 4 and the word at index 3,
           args[3] becomes NULL and argc drops to 3. */
        for (size_t k = i; k < call->argc; k++)
            call->args[k] = call->args[k + 1];
        call->argc--;
        /* One word is taken; a second buf= stays in place as an ordinary argument. */
        break;
    }
    return spec;
}

/* Reads argument i as a descriptor. The whole 32-bit range passes, negatives included, so a script
   can see how the kernel answers a bad descriptor; the runner's own channel is the one value
   refused. */
static int fd_argument(const struct invocation *call, size_t i)
{
    int fd = (int)number_argument(call, i, "file descriptor", -2147483648ll, 2147483647ll);
    if (fd == CHANNEL_FD)
        fail("%s: descriptor %d is the board runner's own", call->args[0], fd);
    return fd;
}

/* Parses the words, builds the text shown for the call, then places the path in the process's slot
   and issues the request. Missing FLAGS mean 0 and a missing MODE means 0666. */
static int open_call(struct invocation *call)
{
    if (call->argc < 2 || call->argc > 4)
        usage_error(call);
    const char *path = call->args[1];
    uint32_t flags = 0, mode = 0666;
    if (call->argc > 2 && !parse_open_flags(call->args[2], &flags))
        fail("open: bad flags '%s'", call->args[2]);
    if (call->argc > 3)
        mode = (uint32_t)number_argument(call, 3, "mode", 0, 07777);
    struct call c = new_call(call, "open");
    call_text_arg(&c.text, quoted(path, options.strsize));
    call_text_arg(&c.text, open_flags_string(flags));
    /* The mode matters, and strace shows it, only when the call may create the file. */
    if (call->argc > 3 || (flags & O_CREAT))
        call_text_arg(&c.text, arena_printf("%#o", mode));
    /* The slot's own address is passed as the path argument, so the path must be in the slot
       before the call is made. A path that does not fit is an error, since a cut one would open
       another file. */
    uint8_t *slot = process_slot(call->process);
    if (!copy_string((char *)slot, SLOT_SIZE, path))
        fail("open: path too long");
    struct request r = new_request(SYS_open, (long)(uintptr_t)slot, (long)flags, (long)mode);
    return make_call(call, &c, &r);
}

/* close and dup: a call whose one argument is the descriptor. */
static int descriptor_call(struct invocation *call, const char *name, int nr)
{
    if (call->argc != 2)
        usage_error(call);
    int fd = fd_argument(call, 1);
    struct call c = new_call(call, name);
    call_text_arg(&c.text, arena_printf("%d", fd));
    struct request r = new_request(nr, fd, 0, 0);
    return make_call(call, &c, &r);
}

static int close_call(struct invocation *call)
{
    return descriptor_call(call, "close", SYS_close);
}

static int dup_call(struct invocation *call)
{
    return descriptor_call(call, "dup", SYS_dup);
}

/* Completes the text of a read once its result is known: the bytes that arrived, or the bare
   address after an error, then the count that was asked for. */
static void read_leave(const struct process *p, const struct call *c, long result, struct text *out,
                       struct text *update, struct text *note, struct text *after)
{
    (void)update;
    (void)note;
    text_adds(out, result >= 0 ? shown_bytes(&c->buffer, (size_t)result)
                               : address_text(c->buffer.address));
    text_addf(out, ", %u", c->count);
    const uint8_t *snapshot;
    /* Only a result of exactly one snapshot is decoded; a shorter or longer read is shown as plain
       bytes. */
    if (c->events && result == EVENT_SNAPSHOT_SIZE &&
        (snapshot = buffer_read(&c->buffer, EVENT_SNAPSHOT_SIZE)) != NULL)
        event_snapshot_lines(after, process_prefix(p), snapshot);
    /* A negative dumped means the dump follows the result. With fill=255 on a 64-byte buffer and a
       result of 5, dumped is 64 and all 64 bytes appear; without a fill, 5 do. */
    dump_of(after, &c->buffer, c->dumped < 0 ? result : c->dumped);
}

/* Removes a "fill=BYTE" word from the arguments and returns the byte, or -1 when there is none. */
static int take_fill_byte(struct invocation *call)
{
    for (size_t i = 1; i < call->argc; i++) {
        if (!starts_with(call->args[i], "fill="))
            continue;
        long long value = 0;
        if (!parse_integer(call->args[i] + 5, &value, 0, 255))
            fail("%s: bad fill byte '%s'", call->args[0], call->args[i]);
        for (size_t k = i; k < call->argc; k++)
            call->args[k] = call->args[k + 1];
        call->argc--;
        return (int)value;
    }
    return -1;
}

static int read_call(struct invocation *call)
{
    /* Both optional words go first, so that what remains is exactly the name, FD and COUNT and the
       check for 3 words holds. */
    struct buffer_spec spec = take_buffer_spec(call);
    int fill = take_fill_byte(call);
    if (call->argc != 3)
        usage_error(call);
    int fd = fd_argument(call, 1);
    uint32_t count = u32_argument(call, 2, "count");
    /* For a short buffer the usable size sets how much is laid out, while the count passed to the
       kernel stays as typed, so the call can be asked to run past the end. */
    size_t size = spec.kind == BUFFER_SHORT ? spec.usable : count;
    struct call c = new_call(call, "read");
    char *before = NULL;
    if (fill >= 0) {
        /* The extra byte keeps the allocation above zero when the size is 0. */
        before = arena_alloc(size + 1);
        memset(before, fill, size);
    }
    /* Without a fill the initial data is NULL with length 0; with one it covers the whole buffer. */
    buffer_make(&c.buffer, process_slot(call->process), &spec, size, before, fill >= 0 ? size : 0);
    call_text_arg(&c.text, arena_printf("%d", fd));
    /* The bytes are known only after the call, so the text stays open after the descriptor and
       read_leave adds the rest. */
    c.text.has_out = true;
    c.count = count;
    /* A filled buffer is dumped whole, to show what the call wrote beyond its result. */
    c.dumped = fill < 0 ? -1 : (long)size;
    /* Known before the call: the descriptor may be closed by the time it returns. */
    c.events = reads_event_channel(call->process->pid, fd);
    c.leave = read_leave;
    struct request r = new_request(SYS_read, fd, (long)c.buffer.address, (long)count);
    protect(&r, &c.buffer);
    return make_call(call, &c, &r);
}

/* All arguments were already shown on entry, so only the dump is left. It covers the bytes the
   kernel accepted: a write of 10 that returns 4 dumps 4, and a failed one dumps nothing. */
static void write_leave(const struct process *p, const struct call *c, long result,
                        struct text *out, struct text *update, struct text *note,
                        struct text *after)
{
    (void)update;
    (void)p;
    (void)out;
    (void)note;
    dump_of(after, &c->buffer, result);
}

static int write_call(struct invocation *call)
{
    struct buffer_spec spec = take_buffer_spec(call);
    if (call->argc < 3 || call->argc > 4)
        usage_error(call);
    int fd = fd_argument(call, 1);
    struct text data = text_new();
    /* Escapes may yield zero bytes, so from here on the length is data.len and never that of a C
       string. */
    if (!unescape(call->args[2], &data))
        fail("write: bad escape in '%s'", call->args[2]);
    /* Without COUNT the whole data is written. With one, the call gets that number even when it
       differs from the data's length. */
    uint32_t count = call->argc > 3 ? u32_argument(call, 3, "count") : (uint32_t)data.len;
    /* The buffer holds the larger of the two: 3 bytes of data with a count of 10 need 10, and 10
       bytes with a count of 3 also need 10. */
    size_t size = count > data.len ? count : data.len;
    if (spec.kind == BUFFER_SHORT)
        size = spec.usable;
    struct call c = new_call(call, "write");
    /* Data longer than a short buffer is clipped to its usable size, so the initial copy never
       exceeds the space laid out. */
    buffer_make(&c.buffer, process_slot(call->process), &spec, size, data.s,
                spec.kind == BUFFER_SHORT && data.len > size ? size : data.len);
    call_text_arg(&c.text, arena_printf("%d", fd));
    /* Read back through the buffer, not taken from data, so the text shows what the process itself
       could read, up to count. */
    call_text_arg(&c.text, shown_bytes(&c.buffer, count));
    call_text_arg(&c.text, arena_printf("%u", count));
    c.leave = write_leave;
    struct request r = new_request(SYS_write, fd, (long)c.buffer.address, (long)count);
    protect(&r, &c.buffer);
    return make_call(call, &c, &r);
}

static int lseek_call(struct invocation *call)
{
    if (call->argc != 4)
        usage_error(call);
    int fd = fd_argument(call, 1);
    int32_t offset = (int32_t)number_argument(call, 2, "offset", -2147483648ll, 2147483647ll);
    /* The order matters: each name's index is its value in the kernel's interface, 0, 1 and 2. */
    static const char *const whences[] = {"SEEK_SET", "SEEK_CUR", "SEEK_END"};
    int whence = -1;
    for (int i = 0; i < 3; i++)
        if (str_eq(call->args[3], whences[i]))
            whence = i;
    /* A word that is none of the names is read as a number. Values out of range still go to the
       kernel, so a whence of 7 can be tried. */
    if (whence < 0)
        whence = (int)number_argument(call, 3, "whence", -2147483648ll, 2147483647ll);
    struct call c = new_call(call, "lseek");
    call_text_arg(&c.text, arena_printf("%d", fd));
    call_text_arg(&c.text, arena_printf("%d", offset));
    /* The number 1 is shown as SEEK_CUR just as if it had been named; 7 or -1 stays a number and
       never indexes the array. */
    call_text_arg(&c.text,
                  whence >= 0 && whence < 3 ? whences[whence] : arena_printf("%d", whence));
    struct request r = new_request(SYS_lseek, fd, offset, whence);
    return make_call(call, &c, &r);
}

/* Lists the entries in brackets, either with the events asked for or with those returned. In the
   second form entries without any revents are skipped, as strace does. */
static const char *pollfds_text(const struct board_pollfd *fds, size_t n, bool revents)
{
    struct text out = text_of("[");
    bool first = true;
    for (size_t i = 0; i < n; i++) {
        if (revents && fds[i].revents == 0)
            continue;
        /* The separator depends on what was printed before, not on the index, because leading
           entries may have been skipped. */
        if (!first)
            text_adds(&out, ", ");
        first = false;
        /* The fields are signed 16-bit: without the cast, 0x8000 would widen to 0xffff8000 and
           carry extra bits into the names. */
        uint16_t bits = (uint16_t)(revents ? fds[i].revents : fds[i].events);
        text_addf(&out, "{fd=%d, %s=%s}", fds[i].fd, revents ? "revents" : "events",
                  poll_events_string(bits));
    }
    text_addc(&out, ']');
    return out.s;
}

/* Adds the note after a poll's result: the timeout, or the entries that have events. After an
   error, or when the array cannot be read, it adds nothing. */
static void poll_leave(const struct process *p, const struct call *c, long result, struct text *out,
                       struct text *update, struct text *note, struct text *after)
{
    (void)update;
    (void)p;
    (void)out;
    (void)after;
    if (result == 0) {
        text_adds(note, "(Timeout)");
        return;
    }
    size_t n = c->count;
    const uint8_t *now = buffer_read(&c->buffer, n * sizeof(struct board_pollfd));
    if (result < 0 || !now)
        return;
    struct board_pollfd *fds = arena_alloc(n * sizeof *fds + 1);
    /* The bytes are copied into an array of the right type, so nothing depends on how the
       process's buffer is aligned. */
    memcpy(fds, now, n * sizeof *fds);
    text_addf(note, "(%s)", pollfds_text(fds, n, true));
}

static int poll_call(struct invocation *call)
{
    struct buffer_spec spec = take_buffer_spec(call);
    if (call->argc < 2)
        usage_error(call);
    /* The name and the timeout are not entries: "poll 3:POLLIN 100" has argc 3 and so n is 1.
       "poll 100" gives n of 0, a plain wait. */
    size_t n = call->argc - 2;
    struct board_pollfd *fds = arena_alloc(n * sizeof *fds + 1);
    for (size_t i = 0; i < n; i++) {
        const char *a = call->args[i + 1];
        const char *colon = strchr(a, ':');
        long long fd = 0;
        uint32_t events = 0;
        /* The part before the colon is copied out to be parsed on its own. Events above 0xffff are
           refused because the field has 16 bits and would drop the rest. */
        if (!colon ||
            !parse_integer(arena_strdup(a, (size_t)(colon - a)), &fd, -2147483648ll,
                           2147483647ll) ||
            !parse_poll_events(colon + 1, &events) || events > 0xffff)
            fail("poll: bad entry '%s' (FD:EVENTS)", a);
        /* revents starts at 0, so bits seen there after the call were set by it. */
        fds[i] = (struct board_pollfd){(int32_t)fd, (int16_t)events, 0};
    }
    long timeout =
        (long)number_argument(call, call->argc - 1, "timeout", -2147483648ll, 2147483647ll);
    size_t bytes = n * sizeof *fds;
    struct call c = new_call(call, "poll");
    buffer_make(&c.buffer, process_slot(call->process), &spec, bytes, fds, bytes);
    /* Tests whether the process can read the array; if so the text is made from the local copy,
       otherwise just the address is shown. */
    bool readable = buffer_read(&c.buffer, bytes) != NULL;
    call_text_arg(&c.text, readable ? pollfds_text(fds, n, false) : address_text(c.buffer.address));
    call_text_arg(&c.text, arena_printf("%zu", n));
    call_text_arg(&c.text, arena_printf("%ld", timeout));
    c.count = (uint32_t)n;
    c.leave = poll_leave;
    struct request r = new_request(SYS_poll, (long)c.buffer.address, (long)n, timeout);
    protect(&r, &c.buffer);
    return make_call(call, &c, &r);
}

/* How an ioctl's argument is passed: a number as it is, or a buffer that the call reads or
 * fills. */
enum { ARG_NUMBER, ARG_INT, ARG_BUFFER };

/* Shows the third argument after the call, whatever the result. An int that cannot be read falls
   through to the last branch and appears as its address. */
static void ioctl_leave(const struct process *p, const struct call *c, long result,
                        struct text *out, struct text *update, struct text *note,
                        struct text *after)
{
    (void)update;
    (void)p;
    (void)result;
    (void)note;
    const uint8_t *bytes;
    if (c->arg_kind == ARG_NUMBER) {
        /* Small numbers are easier to read in decimal, larger ones in hex: 65535 stays 65535, and
           65536 becomes 0x10000. */
        text_adds(out, c->arg_value < 0x10000 ? arena_printf("%u", c->arg_value)
                                              : arena_printf("%#x", c->arg_value));
    } else if (c->arg_kind == ARG_INT && (bytes = buffer_read(&c->buffer, 4)) != NULL) {
        int32_t v;
        memcpy(&v, bytes, sizeof v);
        text_addf(out, "[%d]", v);
    } else {
        text_adds(out, address_text(c->arg_value));
        dump_of(after, &c->buffer, (long)c->arg_size);
    }
}

/* Adds what a successful call changed in a record whose entry text is already shown. After an
   error there is no update, but the dump still follows. */
static void control_leave(const struct process *p, const struct call *c, long result,
                          struct text *out, struct text *update, struct text *note,
                          struct text *after)
{
    (void)p;
    (void)out;
    (void)note;
    const uint8_t *now = buffer_read(&c->buffer, control_record_size(c->cmd));
    if (result == 0 && now) {
        struct text changed = text_new();
        control_exit_text(&changed, c->cmd, now);
        /* A command with nothing to report leaves the text empty, and then no arrow is printed. */
        if (changed.len)
            text_addf(update, " => %s", changed.s);
    }
    dump_of(after, &c->buffer, (long)c->arg_size);
}

/* The argument's prefix decides how it is passed: the forms int:, buf:, data: and tolm's records
   fill bytes, which become a buffer in the process, while anything else must be a plain number. */
static int ioctl_call(struct invocation *call)
{
    struct buffer_spec spec = take_buffer_spec(call);
    if (call->argc < 3 || call->argc > 4)
        usage_error(call);
    int fd = fd_argument(call, 1);
    uint32_t cmd = 0;
    if (!parse_ioctl_cmd(call->args[2], &cmd))
        fail("ioctl: bad command '%s'", call->args[2]);
    /* A missing argument counts as the number 0. */
    const char *arg = call->argc > 3 ? call->args[3] : "0";
    struct call c = new_call(call, "ioctl");
    struct text bytes = text_new();
    long long n = 0;
    if (starts_with(arg, "int:")) {
        /* The range joins signed and unsigned: -1 and 4294967295 both give four bytes of 0xff. */
        if (!parse_integer(arg + 4, &n, -2147483648ll, 4294967295ll))
            fail("ioctl: bad int '%s'", arg);
        int32_t v = (int32_t)n;
        text_add(&bytes, (const char *)&v, sizeof v); /* in the process's own byte order */
        c.arg_kind = ARG_INT;
    } else if (starts_with(arg, "buf:")) {
        if (!parse_integer(arg + 4, &n, 0, 1 << 16))
            fail("ioctl: bad buffer size '%s'", arg);
        for (long long i = 0; i < n; i++)
            text_addc(&bytes, '\0');
        c.arg_kind = ARG_BUFFER;
    } else if (starts_with(arg, "data:")) {
        if (!unescape(arg + 5, &bytes))
            fail("ioctl: bad escape in '%s'", arg);
        c.arg_kind = ARG_BUFFER;
    } else if (control_record(arg, &bytes)) {
        /* tolm's records: netinfo:NAME, reset:NAME, poll:PERIOD_MS,IF_COUNT. */
        c.arg_kind = ARG_BUFFER;
    } else {
        /* Plain numbers have no memory behind them, so a buffer kind would have no effect and is
           refused. */
        if (spec.kind != BUFFER_PLAIN)
            fail("ioctl: buf= needs a buffer argument (int:, buf: or data:)");
        if (!parse_u32(arg, &c.arg_value))
            fail("ioctl: bad argument '%s'", arg);
        c.arg_kind = ARG_NUMBER;
    }
    if (c.arg_kind != ARG_NUMBER) {
        c.arg_size = bytes.len;
        buffer_make(&c.buffer, process_slot(call->process), &spec, bytes.len, bytes.s, bytes.len);
        /* From here the buffer's address takes the place of the number, so the request below is
           built the same way for both. */
        c.arg_value = c.buffer.address;
    }
    call_text_arg(&c.text, arena_printf("%d", fd));
    call_text_arg(&c.text, ioctl_cmd_string(cmd));
    c.cmd = cmd;
    struct request r = new_request(SYS_ioctl, fd, (long)cmd, (long)c.arg_value);
    protect(&r, &c.buffer);
    /* A record of tolm's commands that the process can read is decoded on entry and, after a
     * success, as the call left it; the hex dump shows all of it either way. */
    size_t record_size = control_record_size(cmd);
    const uint8_t *record =
        c.arg_kind != ARG_NUMBER && record_size > 0 ? buffer_read(&c.buffer, record_size) : NULL;
    /* With a decoded record the text is complete on entry, so has_out stays false and
       control_leave adds just the changes. */
    if (record) {
        struct text entry = text_new();
        control_entry_text(&entry, cmd, record);
        call_text_arg(&c.text, entry.s);
        c.leave = control_leave;
        return make_call(call, &c, &r);
    }
    /* The argument is shown once the call returned, as strace shows what it filled in. */
    c.text.has_out = true;
    c.leave = ioctl_leave;
    return make_call(call, &c, &r);
}

/* Each name here is what find_command compares with the typed word, and each synopsis is what
   usage_error prints. WHERE_SYSCALL marks them all as calls that may take a process, a result
   variable and '&'. */
static const struct command commands[] = {
    {"open", "open PATH [FLAGS] [MODE]", WHERE_SYSCALL, open_call},
    {"close", "close FD", WHERE_SYSCALL, close_call},
    {"read", "read FD COUNT [buf=KIND] [fill=BYTE]", WHERE_SYSCALL, read_call},
    {"write", "write FD DATA [COUNT] [buf=KIND]", WHERE_SYSCALL, write_call},
    {"lseek", "lseek FD OFFSET SEEK_SET|SEEK_CUR|SEEK_END", WHERE_SYSCALL, lseek_call},
    {"poll", "poll FD:EVENTS... TIMEOUT_MS [buf=KIND]", WHERE_SYSCALL, poll_call},
    {"ioctl", "ioctl FD CMD [NUMBER|int:N|buf:SIZE|data:BYTES|RECORD] [buf=KIND]", WHERE_SYSCALL,
     ioctl_call},
    {"dup", "dup FD", WHERE_SYSCALL, dup_call},
};

/* The count is taken from the array, so a new row is found without any other change. */
const struct command_group syscall_commands = {commands, sizeof commands / sizeof commands[0]};
