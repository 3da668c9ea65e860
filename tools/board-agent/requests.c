#include "requests.h"

#include "channel.h"
#include "children.h"
#include "lib.h"
#include "link.h"
#include "sys.h"

#define SYS_fstat64        NR(215)
#define SYSLOG_READ        2
#define SYSLOG_READ_ALL    3
#define SYSLOG_READ_CLEAR  4
#define SYSLOG_SIZE_UNREAD 9
#define MAX_PATH           256

static int modules_dir = -1;

long modules_open(const char *path)
{
    long fd = sys_open(path, AGENT_O_RDONLY | AGENT_O_DIRECTORY, 0);
    if (fd >= 0)
        modules_dir = (int)fd;
    return fd;
}

/* The words of a request, then its variable part; `bad` once it asked for more than it holds. */
struct request {
    const uint8_t *data;
    uint32_t length, at;
    bool bad;
};

static uint32_t word(struct request *in)
{
    if (in->length - in->at < 4) {
        in->bad = true;
        return 0;
    }
    in->at += 4;
    return agent_get32(in->data + in->at - 4);
}

/* The rest of the request as a string (up to the first NUL); bad when it does not fit. */
static const char *string(struct request *in, char *buf, size_t cap)
{
    uint32_t n = 0;
    while (in->at + n < in->length && in->data[in->at + n])
        n++;
    if (n >= cap) {
        in->bad = true;
        n = 0;
    }
    memcpy(buf, in->data + in->at, n);
    buf[n] = '\0';
    in->at += n + (in->at + n < in->length);
    return buf;
}

/* An agent_call is words only, in the order they come. */
static void fill_call(struct request *in, struct agent_call *c)
{
    uint32_t *w = (uint32_t *)c;
    for (size_t i = 0; i < AGENT_WORDS(*c); i++)
        w[i] = word(in);
}

static void hello(struct request *in, struct reply *out)
{
    (void)in;
    reply_word(out, 0);
    reply_word(out, AGENT_VERSION);
    reply_word(out, PAGE_SIZE);
    reply_word(out, unmapped_address());
    reply_word(out, SLOT_SIZE);
}

static void spawn(struct request *in, struct reply *out)
{
    char name[16];
    uint32_t parent = word(in);
    string(in, name, sizeof name);
    if (in->bad)
        return;
    uint32_t slot = 0;
    reply_word(out, (uint32_t)child_spawn(name, (int)parent, &slot));
    reply_word(out, slot);
}

static void call(struct request *in, struct reply *out)
{
    struct agent_call c;
    fill_call(in, &c);
    if (!in->bad)
        reply_word(out, (uint32_t)child_call(&c));
}

static void call_now(struct request *in, struct reply *out)
{
    struct agent_call c;
    fill_call(in, &c);
    if (!in->bad)
        reply_word(out, (uint32_t)child_call_now(&c));
}

static void sigaction(struct request *in, struct reply *out)
{
    uint32_t pid = word(in), sig = word(in), disposition = word(in), flags = word(in);
    if (!in->bad)
        reply_word(out, (uint32_t)child_sigaction((int)pid, sig, disposition, flags));
}

static void kill(struct request *in, struct reply *out)
{
    uint32_t pid = word(in), sig = word(in);
    if (!in->bad)
        reply_word(out, (uint32_t)sys_kill((int)pid, (int)sig));
}

static void end(struct request *in, struct reply *out)
{
    uint32_t pid = word(in);
    if (!in->bad)
        reply_word(out, (uint32_t)child_end((int)pid));
}

static void exec(struct request *in, struct reply *out)
{
    uint32_t pid = word(in), argc = word(in);
    if (!in->bad)
        reply_word(out, (uint32_t)child_exec((int)pid, argc, (const char *)in->data + in->at,
                                             in->length - in->at));
}

static void program_output(struct request *in, struct reply *out)
{
    (void)in;
    uint32_t count_at = out->length;
    reply_word(out, 0);
    uint32_t n = children_take_output(out->data + out->length, reply_room(out));
    out->length += n;
    agent_put32(out->data + count_at, n);
}

static void settle(struct request *in, struct reply *out)
{
    (void)in;
    static struct agent_event events[256];
    static struct agent_pending pending[MAX_CHILDREN];
    children_settle();
    uint32_t nevents = children_take_events(events, sizeof events / sizeof events[0]);
    uint32_t npending = children_pending(pending, MAX_CHILDREN);
    reply_word(out, 0);
    reply_word(out, nevents);
    reply_word(out, npending);
    for (uint32_t i = 0; i < nevents; i++) {
        reply_word(out, events[i].pid);
        reply_word(out, events[i].kind);
        reply_word(out, events[i].value);
    }
    for (uint32_t i = 0; i < npending; i++) {
        reply_word(out, pending[i].pid);
        reply_word(out, pending[i].blocked);
        reply_word(out, pending[i].state);
    }
}

static void peek(struct request *in, struct reply *out)
{
    uint32_t pid = word(in), address = word(in), length = word(in);
    if (in->bad)
        return;
    uint8_t *memory = child_memory((int)pid, address, length, false);
    if (!memory) {
        reply_word(out, (uint32_t)-AGENT_EFAULT);
        return;
    }
    reply_word(out, length);
    reply_bytes(out, memory, length);
}

static void poke(struct request *in, struct reply *out)
{
    uint32_t pid = word(in), address = word(in), length = word(in);
    if (in->bad || length > in->length - in->at) {
        in->bad = true;
        return;
    }
    uint8_t *memory = child_memory((int)pid, address, length, true);
    if (!memory) {
        reply_word(out, (uint32_t)-AGENT_EFAULT);
        return;
    }
    memcpy(memory, in->data + in->at, length);
    reply_word(out, length);
}

static void zero(struct request *in, struct reply *out)
{
    uint32_t pid = word(in), address = word(in), length = word(in);
    if (in->bad)
        return;
    uint8_t *memory = child_memory((int)pid, address, length, true);
    if (!memory) {
        reply_word(out, (uint32_t)-AGENT_EFAULT);
        return;
    }
    memset(memory, 0, length);
    reply_word(out, length);
}

static void stat(struct request *in, struct reply *out)
{
    char path[MAX_PATH];
    uint32_t follow = word(in);
    string(in, path, sizeof path);
    if (in->bad)
        return;
    struct board_stat64 st;
    long r = SYSCALL2(follow ? SYS_stat64 : SYS_lstat64, path, &st);
    reply_word(out, (uint32_t)r);
    if (r < 0)
        return;
    const uint32_t words[] = {
        st.dev,      (uint32_t)st.ino, st.mode,           st.nlink,   st.uid,
        st.gid,      st.rdev,          (uint32_t)st.size, st.blksize, (uint32_t)st.blocks,
        st.times[0], st.times[2],      st.times[4]};
    for (size_t i = 0; i < sizeof words / sizeof words[0]; i++)
        reply_word(out, words[i]);
}

/* The entries of a directory, in the order the kernel gives them: {inode, type, name length,
 * name}. */
static void readdir(struct request *in, struct reply *out)
{
    char path[MAX_PATH];
    string(in, path, sizeof path);
    if (in->bad)
        return;
    long fd = sys_open(path, AGENT_O_RDONLY | AGENT_O_DIRECTORY, 0);
    if (fd < 0) {
        reply_word(out, (uint32_t)fd);
        return;
    }
    uint32_t count_at = out->length;
    reply_word(out, 0);
    static char buf[4096];
    uint32_t entries = 0;
    long got;
    while ((got = SYSCALL3(SYS_getdents64, fd, buf, sizeof buf)) > 0)
        for (long at = 0; at < got;) {
            struct board_dirent64 *d = (struct board_dirent64 *)(buf + at);
            at += d->reclen;
            uint32_t n = (uint32_t)strlen(d->name);
            reply_word(out, (uint32_t)d->ino);
            reply_word(out, d->type);
            reply_word(out, n);
            reply_bytes(out, d->name, n);
            entries++;
        }
    sys_close((int)fd);
    agent_put32(out->data + count_at, got < 0 ? (uint32_t)got : entries);
}

/* The number after `key` in a /proc/PID/fdinfo text, in the given base. */
static uint32_t field(const char *text, const char *key, unsigned base)
{
    const char *p = text;
    size_t n = strlen(key);
    while (*p && strncmp(p, key, n) != 0) {
        while (*p && *p != '\n')
            p++;
        if (*p)
            p++;
    }
    if (!*p)
        return 0;
    p += n;
    while (*p == ' ' || *p == '\t')
        p++;
    uint32_t v = 0;
    for (; *p >= '0' && *p < (char)('0' + base); p++)
        v = v * base + (uint32_t)(*p - '0');
    return v;
}

/* The open files of a process: {fd, flags, position, target length, target}. */
static void files(struct request *in, struct reply *out)
{
    uint32_t pid = word(in);
    if (in->bad)
        return;
    char dir[40] = "/proc/";
    char *p = dir + 6;
    char digits[12];
    int k = 0;
    uint32_t n = pid;
    do
        digits[k++] = (char)('0' + n % 10);
    while (n /= 10);
    while (k > 0)
        *p++ = digits[--k];
    memcpy(p, "/fd", 4);
    long fd = sys_open(dir, AGENT_O_RDONLY | AGENT_O_DIRECTORY, 0);
    if (fd < 0) {
        reply_word(out, (uint32_t)fd);
        return;
    }
    static char buf[4096];
    static char target[MAX_PATH], info[256], path[80];
    uint32_t count_at = out->length;
    reply_word(out, 0);
    uint32_t entries = 0;
    long got;
    while ((got = SYSCALL3(SYS_getdents64, fd, buf, sizeof buf)) > 0)
        for (long at = 0; at < got;) {
            struct board_dirent64 *d = (struct board_dirent64 *)(buf + at);
            at += d->reclen;
            if (d->name[0] < '0' || d->name[0] > '9')
                continue;
            uint32_t number = 0;
            for (const char *c = d->name; *c; c++)
                number = number * 10 + (uint32_t)(*c - '0');
            /* The agent's own end of the process's channel is not the process's to show. */
            if (number == CHANNEL_FD)
                continue;
            size_t len = (size_t)(p - dir);
            memcpy(path, dir, len);
            memcpy(path + len, "/fd/", 4);
            copy_string(path + len + 4, sizeof path - len - 4, d->name);
            long t = SYSCALL3(SYS_readlink, path, target, sizeof target);
            if (t < 0)
                t = 0;
            memcpy(path + len, "/fdinfo/", 8);
            copy_string(path + len + 8, sizeof path - len - 8, d->name);
            if (read_small_file(path, info, sizeof info) < 0)
                info[0] = '\0';
            reply_word(out, number);
            reply_word(out, field(info, "flags:", 8));
            reply_word(out, field(info, "pos:", 10));
            reply_word(out, (uint32_t)t);
            reply_bytes(out, target, (uint32_t)t);
            entries++;
        }
    sys_close((int)fd);
    agent_put32(out->data + count_at, got < 0 ? (uint32_t)got : entries);
}

static void read_file(struct request *in, struct reply *out)
{
    char path[MAX_PATH];
    string(in, path, sizeof path);
    if (in->bad)
        return;
    long fd = sys_open(path, AGENT_O_RDONLY, 0);
    if (fd < 0) {
        reply_word(out, (uint32_t)fd);
        return;
    }
    uint32_t count_at = out->length;
    reply_word(out, 0);
    long total = 0, n;
    /* /proc files give a page or so at a time: read until the end. */
    while (reply_room(out) > 0 &&
           (n = sys_read((int)fd, out->data + out->length, reply_room(out))) > 0) {
        out->length += (uint32_t)n;
        total += n;
    }
    sys_close((int)fd);
    agent_put32(out->data + count_at, (uint32_t)(n < 0                  ? n
                                                 : reply_room(out) == 0 ? -AGENT_E2BIG
                                                                        : total));
}

/* init_module of NAME.ko from the initramfs, read whole into memory of its own. */
static void insmod(struct request *in, struct reply *out)
{
    static char name[64 + 4], params[1024];
    uint32_t params_length = word(in);
    string(in, name, sizeof name - 4);
    if (in->bad || params_length >= sizeof params || params_length > in->length - in->at) {
        in->bad = true;
        return;
    }
    memcpy(params, in->data + in->at, params_length);
    params[params_length] = '\0';
    size_t n = strlen(name);
    memcpy(name + n, ".ko", 4);
    long fd = sys_openat(modules_dir, name, AGENT_O_RDONLY, 0);
    if (fd < 0) {
        reply_word(out, (uint32_t)fd);
        return;
    }
    struct board_stat64 st;
    long r = SYSCALL2(SYS_fstat64, fd, &st);
    long image = r;
    size_t size = r < 0 ? 0 : (size_t)st.size;
    if (r >= 0) {
        image =
            sys_mmap(NULL, size ? size : 1, PROT_READ | PROT_WRITE, 0x002 | MAP_ANONYMOUS, -1, 0);
        r = image < 0 && image > -4096 ? image : 0;
    }
    for (size_t got = 0; r >= 0 && got < size;) {
        long part = sys_read((int)fd, (char *)image + got, size - got);
        if (part <= 0)
            r = part < 0 ? part : -AGENT_EIO;
        else
            got += (size_t)part;
    }
    sys_close((int)fd);
    if (r >= 0)
        r = SYSCALL3(SYS_init_module, image, size, params);
    if (image >= 0 || image < -4096)
        sys_munmap((void *)image, size ? size : 1);
    reply_word(out, (uint32_t)r);
}

static void rmmod(struct request *in, struct reply *out)
{
    char name[64];
    uint32_t flags = word(in);
    string(in, name, sizeof name);
    if (!in->bad)
        reply_word(out, (uint32_t)SYSCALL2(SYS_delete_module, name, flags));
}

static void syslog(struct request *in, struct reply *out)
{
    uint32_t action = word(in), length = word(in);
    if (in->bad)
        return;
    bool reads = action == SYSLOG_READ || action == SYSLOG_READ_ALL || action == SYSLOG_READ_CLEAR;
    if (!reads) {
        reply_word(out, (uint32_t)SYSCALL3(SYS_syslog, action, 0, length));
        return;
    }
    /* A read of the log waits for a line when there is none: the agent must not. */
    if (action == SYSLOG_READ && SYSCALL3(SYS_syslog, SYSLOG_SIZE_UNREAD, 0, 0) <= 0) {
        reply_word(out, 0);
        return;
    }
    uint32_t room = reply_room(out) - 4;
    if (length > room)
        length = room;
    uint32_t count_at = out->length;
    reply_word(out, 0);
    long n = SYSCALL3(SYS_syslog, action, out->data + out->length, length);
    if (n > 0)
        out->length += (uint32_t)n;
    agent_put32(out->data + count_at, (uint32_t)n);
}

typedef void handler(struct request *in, struct reply *out);

static handler *const handlers[] = {
    [AGENT_HELLO] = hello,   [AGENT_SPAWN] = spawn,
    [AGENT_CALL] = call,     [AGENT_SIGACTION] = sigaction,
    [AGENT_KILL] = kill,     [AGENT_SETTLE] = settle,
    [AGENT_PEEK] = peek,     [AGENT_POKE] = poke,
    [AGENT_STAT] = stat,     [AGENT_READDIR] = readdir,
    [AGENT_FILES] = files,   [AGENT_READ_FILE] = read_file,
    [AGENT_INSMOD] = insmod, [AGENT_RMMOD] = rmmod,
    [AGENT_SYSLOG] = syslog, [AGENT_END] = end,
    [AGENT_EXEC] = exec,     [AGENT_OUTPUT] = program_output,
    [AGENT_ZERO] = zero,     [AGENT_CALL_NOW] = call_now,
};

/* Serves one request into out from its end on (where a word's room is always left): the reply's
 * type, or AGENT_ERROR (its one word the error) when the request is refused or its reply does
 * not fit. */
static uint32_t serve_one(uint32_t type, const uint8_t *payload, uint32_t length, struct reply *out)
{
    uint32_t start = out->length;
    struct request in = {payload, length, 0, false};
    handler *serve = type < sizeof handlers / sizeof handlers[0] ? handlers[type] : NULL;
    if (serve)
        serve(&in, out);
    if (serve && !in.bad && !out->overflow)
        return type | AGENT_REPLY;
    long error = serve && !in.bad ? -AGENT_E2BIG : -AGENT_EINVAL;
    agent_put32(out->data + start, (uint32_t)error);
    out->length = start + 4;
    out->overflow = false;
    return AGENT_ERROR;
}

/* True when the payload holds exactly its count of sub-requests {type, length, payload}. */
static bool batch_well_formed(const uint8_t *payload, uint32_t length)
{
    if (length < 4)
        return false;
    uint32_t count = agent_get32(payload), at = 4;
    for (uint32_t i = 0; i < count; i++) {
        if (length - at < 8)
            return false;
        uint32_t n = agent_get32(payload + at + 4);
        at += 8;
        if (n > length - at)
            return false;
        at += n;
    }
    return at == length;
}

/* Each sub-reply is built in place behind its {type, length}, short of the frame's last word:
 * there is always room for the error that replaces one that overflows. */
static uint32_t batch(const uint8_t *payload, uint32_t length, struct reply *out)
{
    if (!batch_well_formed(payload, length))
        return serve_one(AGENT_ERROR, payload, 0, out);
    uint32_t count = agent_get32(payload), at = 4, answered = 0;
    reply_word(out, 0);
    for (; answered < count && sizeof out->data - out->length >= 12; answered++) {
        uint32_t type = agent_get32(payload + at), n = agent_get32(payload + at + 4);
        const uint8_t *sub = payload + at + 8;
        at += 8 + n;
        uint32_t head = out->length;
        out->length += 8;
        out->limit = sizeof out->data - 4;
        bool nested = type == AGENT_BATCH || type == AGENT_POWER_OFF;
        uint32_t reply_type = serve_one(nested ? AGENT_ERROR : type, sub, n, out);
        out->limit = sizeof out->data;
        agent_put32(out->data + head, reply_type);
        agent_put32(out->data + head + 4, out->length - head - 8);
    }
    agent_put32(out->data, answered);
    return AGENT_BATCH | AGENT_REPLY;
}

bool serve_request(const struct agent_header *h, const uint8_t *payload)
{
    static struct reply out;
    out.length = 0;
    out.limit = sizeof out.data;
    out.overflow = false;
    uint32_t type = h->version == AGENT_VERSION ? h->type : AGENT_ERROR;
    if (type == AGENT_POWER_OFF) {
        reply_word(&out, 0);
        link_send(h->type | AGENT_REPLY, h->seq, &out);
        return false;
    }
    uint32_t reply_type = type == AGENT_BATCH ? batch(payload, h->length, &out)
                                              : serve_one(type, payload, h->length, &out);
    link_send(reply_type, h->seq, &out);
    return true;
}
