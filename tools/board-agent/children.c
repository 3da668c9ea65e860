#include "children.h"

#include "channel.h"
#include "lib.h"
#include "sys.h"

/* A board that is still busy after this many looks (about 30 s) is taken as it is. */
#define SETTLE_LIMIT 3000
/* Two ticks of the board's 100 Hz clock. */
#define CONFIRM_MS 20
/* Looks given to the kernel at work before a call that waits counts as blocked. */
#define WORK_LIMIT 1000
/* A look at a process that can still run lets it have the processor this long, twice as long
 * each look it still runs, BUSY_LOOKS times. */
#define SHORT_SLEEP_NS 200000
#define BUSY_LOOKS     6
/* What one tick's wait on a busy board counts for against SETTLE_LIMIT. */
#define BUSY_WAIT_LOOKS 8

/* nanosleep's time. */
struct board_timespec {
    int32_t sec;
    int32_t nsec;
};
#define MAX_EVENTS 512
/* What the programs wrote and the host has not taken: records {pid, length, bytes}. */
#define OUTPUT_SIZE (32u << 10)
#define MAX_ARGS    64

struct child {
    bool used;
    int pid;
    int fd; /* the agent's end of its channel */
    bool eof;
    bool dead;
    bool in_call;
    bool in_step;
    bool step_done;
    bool program; /* executes a program of /bin: no channel any more */
    int out;      /* the agent's end of the program's output, or -1 */
    long step_result;
    uint8_t in[sizeof(struct child_message)];
    size_t inlen;
};

static struct child table[MAX_CHILDREN];
static struct agent_event events[MAX_EVENTS];
static uint32_t nevents;
static uint8_t output[OUTPUT_SIZE];
static uint32_t output_length;

long children_init(void)
{
    return channel_init();
}

static void add_event(int pid, uint32_t kind, uint32_t value)
{
    if (nevents < MAX_EVENTS)
        events[nevents++] = (struct agent_event){(uint32_t)pid, kind, value};
}

static struct child *find(int pid)
{
    for (int i = 0; i < MAX_CHILDREN; i++)
        if (table[i].used && table[i].pid == pid)
            return &table[i];
    return NULL;
}

/* The process pid between two calls, as a request to it needs it: -ESRCH when it has ended,
 * -EBUSY while it is in a call. */
static long between_calls(int pid, struct child **out)
{
    struct child *c = find(pid);
    if (!c || c->eof)
        return -AGENT_ESRCH;
    if (c->in_call)
        return -AGENT_EBUSY;
    *out = c;
    return 0;
}

static void take_message(struct child *c, const struct child_message *m)
{
    if (m->kind == CHILD_CAUGHT) {
        add_event(c->pid, AGENT_EVENT_CAUGHT, (uint32_t)m->value);
    } else if (m->kind == CHILD_RESULT && c->in_step) {
        c->step_done = true;
        c->step_result = m->value;
    } else if (m->kind == CHILD_RESULT && c->in_call) {
        c->in_call = false;
        add_event(c->pid, AGENT_EVENT_RETURNED, (uint32_t)m->value);
    }
}

/* Takes in everything the process has told, without waiting. */
static void drain(struct child *c)
{
    while (!c->eof) {
        struct board_pollfd pfd = {c->fd, POLLIN, 0};
        if (sys_poll(&pfd, 1, 0) <= 0)
            return;
        long n = sys_read(c->fd, c->in + c->inlen, sizeof c->in - c->inlen);
        if (n == -AGENT_EINTR)
            continue;
        if (n <= 0) {
            c->eof = true;
            return;
        }
        c->inlen += (size_t)n;
        if (c->inlen == sizeof c->in) {
            struct child_message m;
            memcpy(&m, c->in, sizeof m);
            c->inlen = 0;
            take_message(c, &m);
        }
    }
}

/* Takes in what a program wrote, as far as the output buffer has room; its end of the pipe is
 * closed once the program's side is. */
static void take_output(struct child *c)
{
    while (c->out >= 0 && output_length + 8 + 4 < OUTPUT_SIZE) {
        struct board_pollfd pfd = {c->out, POLLIN, 0};
        if (sys_poll(&pfd, 1, 0) <= 0)
            return;
        uint8_t *record = output + output_length;
        long n = sys_read(c->out, record + 8, (OUTPUT_SIZE - output_length - 8) & ~3u);
        if (n == -AGENT_EINTR)
            continue;
        if (n <= 0) {
            sys_close(c->out);
            c->out = -1;
            return;
        }
        agent_put32(record, (uint32_t)c->pid);
        agent_put32(record + 4, (uint32_t)n);
        output_length += 8 + (((uint32_t)n + 3) & ~3u);
    }
}

static bool output_full(void)
{
    return output_length + 8 + 4 >= OUTPUT_SIZE;
}

uint32_t children_take_output(uint8_t *out, uint32_t cap)
{
    uint32_t n = 0;
    /* Whole records only. */
    while (n < output_length) {
        uint32_t size = 8 + ((agent_get32(output + n + 4) + 3) & ~3u);
        if (n + size > cap)
            break;
        n += size;
    }
    memcpy(out, output, n);
    memmove(output, output + n, output_length - n);
    output_length -= n;
    return n;
}

/* A process that ended: reaped, its end an event, its slot free again. */
static bool reap(struct child *c, bool report)
{
    int status = 0;
    if (sys_waitpid(c->pid, &status, WNOHANG) != c->pid)
        return false;
    c->dead = true;
    if (report)
        add_event(c->pid, AGENT_EVENT_EXITED, (uint32_t)status);
    sys_close(c->fd);
    if (c->out >= 0)
        sys_close(c->out);
    c->used = false;
    return true;
}

static char *decimal(char *p, uint32_t n)
{
    char digits[12];
    int k = 0;
    do
        digits[k++] = (char)('0' + n % 10);
    while (n /= 10);
    while (k > 0)
        *p++ = digits[--k];
    return p;
}

static void proc_path(char *buf, int pid, const char *leaf)
{
    char *p = buf;
    memcpy(p, "/proc/", 6);
    p = decimal(p + 6, (uint32_t)pid);
    *p++ = '/';
    size_t n = strlen(leaf);
    memcpy(p, leaf, n + 1);
}

/* How many tasks of the board are runnable, the agent itself included: the first number of the
 * fourth field of /proc/loadavg ("0.00 0.01 0.05 1/42 97"). */
static int runnable_tasks(void)
{
    char buf[128];
    if (read_small_file("/proc/loadavg", buf, sizeof buf) <= 0)
        return 0;
    const char *c = buf;
    for (int spaces = 0; *c && spaces < 3; c++)
        spaces += *c == ' ';
    int running = 0;
    for (; *c >= '0' && *c <= '9'; c++)
        running = running * 10 + (*c - '0');
    return running;
}

/* The letter of a task's state in /proc/PID/stat; 0 when it is gone. The name is in parentheses
 * and may hold anything: the state follows the last ')'. */
static char state_of(int pid)
{
    char path[40], buf[512];
    proc_path(path, pid, "stat");
    if (read_small_file(path, buf, sizeof buf) <= 0)
        return 0;
    char *close = NULL;
    for (char *c = buf; *c; c++)
        if (*c == ')')
            close = c;
    return close && close[1] == ' ' ? close[2] : 0;
}

/* A call that sleeps for a time (msleep, a grace period) goes on by itself: it is still at work,
 * not blocked. */
static bool timed_sleep(const char *wchan)
{
    static const char *const timed[] = {
        "msleep",
        "msleep_interruptible",
        "synchronize_rcu",
        "synchronize_sched",
        "synchronize_net",
        "rcu_barrier",
        "rcu_barrier_sched",
        "flush_workqueue",
        "flush_scheduled_work",
    };
    for (size_t i = 0; i < sizeof timed / sizeof timed[0]; i++)
        if (strcmp(wchan, timed[i]) == 0)
            return true;
    return false;
}

static bool ours(long pid)
{
    return pid == 1 || find((int)pid) != NULL;
}

/* True while a call waits for a time, or a task not ours (a kernel thread: a namespace's cleanup,
 * I/O) sleeps uninterruptibly. */
static bool kernel_at_work(void)
{
    for (int i = 0; i < MAX_CHILDREN; i++) {
        const struct child *c = &table[i];
        char path[40], wchan[64];
        if (!c->used || !c->in_call)
            continue;
        proc_path(path, c->pid, "wchan");
        if (read_small_file(path, wchan, sizeof wchan) > 0 && timed_sleep(wchan))
            return true;
    }
    long fd = sys_open("/proc", AGENT_O_RDONLY, 0);
    if (fd < 0)
        return false;
    static char buf[4096];
    bool working = false;
    long got;
    while (!working && (got = SYSCALL3(SYS_getdents64, fd, buf, sizeof buf)) > 0)
        for (long at = 0; at < got && !working;) {
            struct board_dirent64 *d = (struct board_dirent64 *)(buf + at);
            at += d->reclen;
            long pid = 0;
            const char *p = d->name;
            for (; *p >= '0' && *p <= '9'; p++)
                pid = pid * 10 + (*p - '0');
            if (p == d->name || *p || ours(pid))
                continue;
            working = state_of((int)pid) == 'D';
        }
    sys_close((int)fd);
    return working;
}

/* One look: false while a task other than the agent can still run, or a process that ended is
 * not reaped yet. */
static bool quiet(void)
{
    /* The count first: whatever a process told before it fell asleep is then there to take. */
    bool all = runnable_tasks() == 1;
    for (int i = 0; i < MAX_CHILDREN; i++) {
        struct child *c = &table[i];
        if (!c->used)
            continue;
        drain(c);
        take_output(c);
        /* A program is reaped once all it wrote is in; until it ends, its channel's end
         * (closed at the exec) says nothing about it. */
        if (!c->eof || (c->program && c->out >= 0))
            continue;
        if (!reap(c, true) && !c->program)
            all = false;
    }
    return all;
}

static void wait_for_news(int timeout_ms)
{
    struct board_pollfd fds[MAX_CHILDREN];
    unsigned n = 0;
    for (int i = 0; i < MAX_CHILDREN && n < MAX_CHILDREN; i++)
        if (table[i].used && !table[i].eof)
            fds[n++] = (struct board_pollfd){table[i].fd, POLLIN, 0};
        else if (table[i].used && table[i].out >= 0)
            fds[n++] = (struct board_pollfd){table[i].out, POLLIN, 0};
    sys_poll(fds, n, timeout_ms);
}

static bool waiting_for_answer(void)
{
    for (int i = 0; i < MAX_CHILDREN; i++)
        if (table[i].used && table[i].in_call)
            return true;
    return false;
}

void children_settle(void)
{
    int confirmed = 0, at_work = 0, busy = 0;
    for (int looks = 0; looks < SETTLE_LIMIT; looks++) {
        /* A program that writes more waits for the host to take what it wrote. */
        if (output_full())
            return;
        if (quiet()) {
            busy = 0;
            if (!waiting_for_answer())
                return;
            if (at_work < WORK_LIMIT && kernel_at_work()) {
                at_work++;
                confirmed = 0;
                wait_for_news(10);
                continue;
            }
            /* A call may also sleep a tick or two in the kernel and go on by itself: one that
             * still has not answered after two more ticks' looks is blocked. */
            if (confirmed == 2)
                return;
            confirmed++;
            wait_for_news(CONFIRM_MS);
            continue;
        }
        confirmed = 0;
        /* A running process usually needs the processor only a little longer: a short sleep
         * gives it (a yield may not: the agent, woken by what it told, can run on ahead of it
         * and then wait a whole look for news that already came). Each look it still runs the
         * sleep is longer, up to a tick's wait for it to tell. */
        if (busy < BUSY_LOOKS) {
            const struct board_timespec moment = {0, SHORT_SLEEP_NS << busy++};
            SYSCALL2(SYS_nanosleep, &moment, 0);
            continue;
        }
        /* A board that stays busy is given up on after about 4 s of these waits. */
        looks += BUSY_WAIT_LOOKS - 1;
        wait_for_news(10);
    }
}

uint32_t children_take_events(struct agent_event *out, uint32_t cap)
{
    uint32_t n = nevents < cap ? nevents : cap;
    memcpy(out, events, n * sizeof events[0]);
    memmove(events, events + n, (nevents - n) * sizeof events[0]);
    nevents -= n;
    return n;
}

uint32_t children_pending(struct agent_pending *out, uint32_t cap)
{
    uint32_t n = 0;
    for (int i = 0; i < MAX_CHILDREN && n < cap; i++) {
        const struct child *c = &table[i];
        if (!c->used || !c->in_call)
            continue;
        char state = state_of(c->pid);
        /* Asleep in the kernel after the board settled: only a later step can wake it. */
        bool blocked = state == 'S' || state == 'D';
        out[n++] = (struct agent_pending){(uint32_t)c->pid, blocked, (uint32_t)(uint8_t)state};
    }
    return n;
}

/* 0, or -ESRCH when the process's end of the channel is gone. */
static long send_request(struct child *c, const struct child_request *r, int pass_fd)
{
    return channel_send(c->fd, r, pass_fd) < 0 ? -AGENT_ESRCH : 0;
}

/* A request the process answers at once (it is not in a call): its result, or -ESRCH when the
 * process ended first. */
static long step(struct child *c, const struct child_request *r, int pass_fd)
{
    c->in_step = true;
    c->step_done = false;
    long err = send_request(c, r, pass_fd);
    for (int looks = 0; !err && !c->step_done && !c->eof && looks < SETTLE_LIMIT; looks++) {
        struct board_pollfd pfd = {c->fd, POLLIN, 0};
        sys_poll(&pfd, 1, 10);
        drain(c);
    }
    c->in_step = false;
    if (err)
        return err;
    return c->step_done ? c->step_result : -AGENT_ESRCH;
}

static int free_slot(void)
{
    for (int i = 0; i < MAX_CHILDREN; i++)
        if (!table[i].used)
            return i;
    return -1;
}

long child_spawn(const char *name, int parent, uint32_t *slot_address)
{
    struct child *from = NULL;
    if (parent) {
        from = find(parent);
        if (!from || from->eof)
            return -AGENT_ESRCH;
        if (from->in_call)
            return -AGENT_EBUSY;
    }
    int slot = free_slot();
    if (slot < 0)
        return -AGENT_EAGAIN;
    int ends[2];
    long r = SYSCALL4(SYS_socketpair, AF_UNIX, SOCK_STREAM, 0, ends);
    if (r < 0)
        return r;
    long pid;
    if (from) {
        struct child_request spawn = {.kind = CHILD_SPAWN};
        copy_string(spawn.name, sizeof spawn.name, name);
        pid = step(from, &spawn, ends[1]);
    } else {
        pid = SYSCALL0(SYS_fork);
        if (pid == 0) {
            /* Only the console's three descriptors, as a shell's children have them, and the
             * channel: not the agent's serial line. */
            for (int fd = 3; fd < 1024; fd++)
                if (fd != ends[1])
                    sys_close(fd);
            serve_as_child(name, ends[1]);
        }
    }
    sys_close(ends[1]);
    if (pid < 0) {
        sys_close(ends[0]);
        return pid;
    }
    table[slot] = (struct child){.used = true, .pid = (int)pid, .fd = ends[0], .out = -1};
    *slot_address = (uint32_t)(uintptr_t)slot_of(slot);
    return pid;
}

long child_call(const struct agent_call *call)
{
    struct child *c;
    long err = between_calls((int)call->pid, &c);
    if (err)
        return err;
    struct child_request r = {.kind = CHILD_CALL, .call = *call};
    err = send_request(c, &r, -1);
    if (!err)
        c->in_call = true;
    return err;
}

long child_call_now(const struct agent_call *call)
{
    struct child *c;
    long err = between_calls((int)call->pid, &c);
    if (err)
        return err;
    struct child_request r = {.kind = CHILD_CALL, .call = *call};
    return step(c, &r, -1);
}

long child_sigaction(int pid, uint32_t sig, uint32_t disposition, uint32_t flags)
{
    struct child *c;
    long err = between_calls(pid, &c);
    if (err)
        return err;
    struct child_request r = {
        .kind = CHILD_SIGACTION, .signal = sig, .disposition = disposition, .flags = flags};
    return step(c, &r, -1);
}

long child_end(int pid)
{
    struct child *c = find(pid);
    if (!c)
        return -AGENT_ESRCH;
    sys_kill(pid, AGENT_SIGKILL);
    for (int looks = 0; looks < SETTLE_LIMIT; looks++) {
        drain(c);
        int status = 0;
        if (sys_waitpid(pid, &status, WNOHANG) == pid) {
            take_output(c);
            sys_close(c->fd);
            if (c->out >= 0)
                sys_close(c->out);
            c->used = false;
            return status;
        }
        sys_poll(NULL, 0, 10);
    }
    return -AGENT_ETIMEDOUT;
}

long child_exec(int pid, uint32_t argc, const char *args, uint32_t length)
{
    struct child *c;
    long err = between_calls(pid, &c);
    if (err)
        return err;
    if (argc == 0 || argc > MAX_ARGS || length == 0 || args[length - 1] != '\0' || !args[0] ||
        strchr(args, '/'))
        return -AGENT_EINVAL;
    /* The arguments go in the process's slot, where both sides see them at one address. */
    uint8_t *slot = slot_of((int)(c - table));
    uint32_t *argv = (uint32_t *)slot;
    char *strings = (char *)(argv + MAX_ARGS + 1);
    if (length > SLOT_SIZE / 2)
        return -AGENT_E2BIG;
    memcpy(strings, args, length);
    uint32_t at = 0, i = 0;
    for (; i < argc && at < length; i++) {
        argv[i] = (uint32_t)(uintptr_t)(strings + at);
        at += (uint32_t)strlen(strings + at) + 1;
    }
    if (i < argc)
        return -AGENT_EINVAL;
    argv[argc] = 0;
    int ends[2];
    long r = SYSCALL2(SYS_pipe2, ends, AGENT_O_CLOEXEC);
    if (r < 0)
        return r;
    struct child_request exec = {.kind = CHILD_EXEC, .argv = (uint32_t)(uintptr_t)argv};
    r = step(c, &exec, ends[1]);
    sys_close(ends[1]);
    if (c->eof && !c->step_done) {
        /* Its channel closed at the exec (or it ended at a failed one: status 127). */
        c->program = true;
        c->out = ends[0];
        return 0;
    }
    sys_close(ends[0]);
    return r;
}

/* True when every byte of the range is mapped in the process with the protection asked for, as
 * /proc/PID/maps lists its mappings ("00400000-00401000 r-xp ..."), in address order. */
static bool mapped(int pid, uint32_t address, uint32_t length, bool write)
{
    static char maps[16384];
    char path[40];
    proc_path(path, pid, "maps");
    if (read_small_file(path, maps, sizeof maps) <= 0)
        return false;
    uint64_t at = address, end = (uint64_t)address + length;
    for (const char *line = maps; *line && at < end;) {
        uint64_t start = 0, stop = 0;
        const char *p = line;
        for (; *p && *p != '-'; p++)
            start = start * 16 + (uint64_t)(*p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10);
        for (p += *p == '-'; *p && *p != ' '; p++)
            stop = stop * 16 + (uint64_t)(*p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10);
        bool allowed = *p == ' ' && p[1] == 'r' && (!write || p[2] == 'w');
        if (start <= at && at < stop) {
            if (!allowed)
                return false;
            at = stop;
        }
        while (*line && *line != '\n')
            line++;
        line += *line == '\n';
    }
    return at >= end;
}

uint8_t *child_memory(int pid, uint32_t address, uint32_t length, bool write)
{
    for (int i = 0; i < MAX_CHILDREN; i++) {
        if (!table[i].used || table[i].pid != pid)
            continue;
        uint32_t base = (uint32_t)(uintptr_t)slot_of(i);
        if (address < base || address - base > SLOT_SIZE || length > SLOT_SIZE - (address - base))
            return NULL;
        /* The agent's own view of the slot is always writable: the process's may not be. */
        if (length > 0 && !mapped(pid, address, length, write))
            return NULL;
        return (uint8_t *)(uintptr_t)address;
    }
    return NULL;
}
