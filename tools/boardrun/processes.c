#include "processes.h"

#include "abi.h"
#include "fail.h"
#include "format.h"
#include "lib.h"
#include "output.h"
#include "modfiles.h"
#include "numbers.h"
#include "session.h"
#include "signals.h"
#include "sys.h"

/* The kernel keeps this much of a process's name. */
#define MAX_NAME 15
/* A board that is still busy after this many looks (about 30 s) is taken as it is. */
#define SETTLE_LIMIT 3000
/* Two ticks of the board's 100 Hz clock. */
#define CONFIRM_MS 20
/* Looks (of 10 ms or more) given to the kernel at work before a call that waits counts as blocked.
 */
#define WORK_LIMIT 1000

static struct process table[MAX_PROCESSES];
static size_t count;

size_t process_count(void)
{
    return count;
}

struct process *process_at(size_t i)
{
    return &table[i];
}

struct process *process_shell(void)
{
    return &table[0];
}

uint8_t *process_slot(const struct process *p)
{
    return slot_of(p->slot);
}

struct process *process_find(const char *name)
{
    for (size_t i = count; i > 0; i--)
        if (str_eq(table[i - 1].name, name))
            return &table[i - 1];
    return NULL;
}

const char *process_prefix(const struct process *p)
{
    return count > 1 ? arena_printf("[%s] ", p->name) : "";
}

const char *busy_in(const struct process *p)
{
    return p->has_call ? p->call.text.name : p->command;
}

void check_alive(const struct process *p, const char *what)
{
    if (p->ended)
        fail("%s: process '%s' has ended", what, p->name);
}

void check_idle(const struct process *p, const char *what)
{
    check_alive(p, what);
    if (p->busy)
        fail("%s: process '%s' is still in %s", what, p->name, busy_in(p));
}

static void show(const struct process *p, const char *line)
{
    out_linef("%s%s\n", process_prefix(p), line);
}

static void show_caught(struct process *p)
{
    for (int i = 0; i < p->ncaught; i++)
        show(p, arena_printf("--- %s ---", signal_name(p->caught[i])));
    p->ncaught = 0;
}

static void show_end(struct process *p)
{
    if (!p->dead || p->ended)
        return;
    p->ended = true;
    int status = p->wait_status;
    if ((status & 0x7f) == 0)
        show(p, arena_printf("+++ exited with %d +++", (status >> 8) & 0xff));
    else
        show(p, arena_printf("+++ killed by %s +++", signal_name(status & 0x7f)));
}

/* How many tasks of the board are runnable, the runner itself included: the first number of the
 * fourth field of /proc/loadavg ("0.00 0.01 0.05 1/42 97"); 0 when it cannot be read. */
static int runnable_tasks(void)
{
    char buf[128];
    long fd = sys_open("/proc/loadavg", O_RDONLY, 0);
    if (fd < 0)
        return 0;
    long n = sys_read((int)fd, buf, sizeof buf - 1);
    sys_close((int)fd);
    if (n <= 0)
        return 0;
    buf[n] = '\0';
    const char *c = buf;
    for (int spaces = 0; *c && spaces < 3; c++)
        spaces += *c == ' ';
    int running = 0;
    for (; *c >= '0' && *c <= '9'; c++)
        running = running * 10 + (*c - '0');
    return running;
}

static void take_message(struct process *p, const struct message *m)
{
    if (m->kind == MESSAGE_SIGNAL) {
        if (p->ncaught < (int)(sizeof p->caught / sizeof p->caught[0]))
            p->caught[p->ncaught++] = m->value;
    } else if (m->kind == MESSAGE_RESULT && p->busy) {
        p->result_ready = true;
        p->result = m->value;
    }
}

/* Takes in everything the process has told, without waiting. */
static void drain(struct process *p)
{
    while (!p->eof) {
        struct board_pollfd pfd = {p->fd, POLLIN, 0};
        if (sys_poll(&pfd, 1, 0) <= 0)
            return;
        long n = sys_read(p->fd, p->in + p->inlen, sizeof p->in - p->inlen);
        if (n == -EINTR)
            continue;
        if (n <= 0) {
            p->eof = true;
            return;
        }
        p->inlen += (size_t)n;
        if (p->inlen == sizeof p->in) {
            struct message m;
            memcpy(&m, p->in, sizeof m);
            p->inlen = 0;
            take_message(p, &m);
        }
    }
}

static void reap(struct process *p)
{
    int status = 0;
    if (sys_waitpid(p->pid, &status, WNOHANG) == p->pid) {
        p->dead = true;
        p->wait_status = status;
        sys_close(p->fd);
        p->fd = -1;
    }
}

/* One look at the board: false while a task other than the runner can still run (a process,
 * or a kernel thread it waits for), or a process that ended is not reaped yet. */
static bool quiet(void)
{
    /* The count first: whatever a process told before it fell asleep is then there to take. */
    bool all = runnable_tasks() == 1;
    for (size_t i = 0; i < count; i++) {
        struct process *p = &table[i];
        if (p->dead)
            continue;
        drain(p);
        if (p->eof) {
            reap(p);
            all = all && p->dead;
        }
    }
    return all;
}

/* Waits up to timeout_ms for a process to tell something. */
static void wait_for_news(int timeout_ms)
{
    struct board_pollfd fds[MAX_PROCESSES];
    unsigned n = 0;
    for (size_t i = 0; i < count; i++)
        if (!table[i].dead && !table[i].eof)
            fds[n++] = (struct board_pollfd){table[i].fd, POLLIN, 0};
    sys_poll(fds, n, timeout_ms);
}

static bool waiting_for_answer(void)
{
    for (size_t i = 0; i < count; i++)
        if (table[i].busy && !table[i].result_ready && !table[i].dead)
            return true;
    return false;
}

/* The letter of a task's state in /proc/PID/stat (R, S, D ...); 0 when it is gone. */
static char state_of(int pid)
{
    char path[32], buf[512];
    format(path, sizeof path, "/proc/%d/stat", pid);
    long fd = sys_open(path, O_RDONLY, 0);
    if (fd < 0)
        return 0;
    long n = sys_read((int)fd, buf, sizeof buf - 1);
    sys_close((int)fd);
    if (n <= 0)
        return 0;
    buf[n] = '\0';
    /* The name is in parentheses and may hold anything: the state follows the last ')'. */
    char *close = NULL;
    for (char *c = buf; *c; c++)
        if (*c == ')')
            close = c;
    return close && close[1] == ' ' ? close[2] : 0;
}

/* A task that sleeps uninterruptibly, or one of our processes that sleeps for a time, is still at
 * work: the kernel's own threads wait so for I/O, timers and grace periods (a namespace's cleanup,
 * say), and a call waits so in msleep or for a grace period, then goes on by itself. A call that
 * waits for an event that only a later command brings is blocked. */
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
        if (str_eq(wchan, timed[i]))
            return true;
    return false;
}

static bool ours(long pid)
{
    for (size_t i = 0; i < count; i++)
        if (table[i].pid == pid)
            return true;
    return pid == 1;
}

static bool kernel_at_work(void)
{
    for (size_t i = 0; i < count; i++) {
        const struct process *p = &table[i];
        char *wchan = NULL;
        if (p->busy && !p->result_ready && !p->dead &&
            read_whole_file(arena_printf("/proc/%d/wchan", p->pid), &wchan) > 0 &&
            timed_sleep(wchan))
            return true;
    }
    long fd = sys_open("/proc", O_RDONLY, 0);
    if (fd < 0)
        return false;
    static char buf[4096];
    bool working = false;
    long got;
    while (!working && (got = sys_getdents64((int)fd, buf, sizeof buf)) > 0)
        for (long at = 0; at < got && !working;) {
            struct board_dirent64 *d = (struct board_dirent64 *)(buf + at);
            at += d->reclen;
            long long pid = 0;
            if (d->name[0] < '0' || d->name[0] > '9' || !parse_integer(d->name, &pid, 1, 1 << 30) ||
                ours((long)pid))
                continue;
            working = state_of((int)pid) == 'D';
        }
    sys_close((int)fd);
    return working;
}

void settle(void)
{
    int confirmed = 0, at_work = 0;
    for (int looks = 0; looks < SETTLE_LIMIT; looks++) {
        if (quiet()) {
            if (!waiting_for_answer())
                return;
            size_t mark = arena_mark();
            bool working = at_work < WORK_LIMIT && kernel_at_work();
            arena_release(mark);
            if (working) {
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
        /* A running process usually gets the processor at once; else wait for it to tell. */
        if (looks % 8 != 7) {
            SYSCALL0(SYS_sched_yield);
            continue;
        }
        wait_for_news(10);
    }
    out_errf("boardrun: the board did not settle\n");
}

static bool finished(const struct process *p)
{
    return p->result_ready || p->dead;
}

static void send(struct process *p, const struct request *r, int pass_fd)
{
    p->busy = true;
    p->result_ready = false;
    p->has_call = false;
    p->command[0] = '\0';
    if (channel_send(p->fd, r, pass_fd) < 0)
        fail("the channel to process '%s' is gone", p->name);
}

static void finish(struct process *p, bool resumed)
{
    struct call *c = &p->call;
    struct text out = text_new(), update = text_new(), note = text_new(), after = text_new();
    long result = p->result;
    if (c->leave)
        c->leave(p, c, result, &out, &update, &note, &after);
    show(p, resumed ? resumed_line(&c->text, out.s, update.s, note.s, result)
                    : call_line(&c->text, out.s, update.s, note.s, result));
    out_line(after.s);
    if (c->result_variable[0])
        set_variable(c->result_variable, arena_printf("%ld", result < 0 ? -1 : result));
    p->busy = p->has_call = false;
}

/* Names what a process is sent to do before it does it: should it stop the board (kernel code
 * that never gives the CPU up), the host names it from the last such line. */
static void mark_in_flight(const struct process *p, const char *what)
{
    out_mark(arena_printf("@@@ boardrun: call %s%s\n", process_prefix(p), what));
}

int process_call(struct process *p, const struct call *c, const struct request *r, bool background)
{
    check_idle(p, c->text.name);
    mark_in_flight(p, in_flight_line(&c->text));
    send(p, r, -1);
    p->has_call = true;
    p->call = *c;
    settle();
    show_kernel_log();
    show_caught(p);
    if (!finished(p)) {
        show(p, unfinished_line(&p->call.text));
        if (!background)
            fail("%s blocked in the kernel; it goes on in the background (use '&')",
                 p->call.text.name);
        return 0;
    }
    if (!p->result_ready) {
        /* The process ended in the call: exit, or a signal. */
        if (!p->call.text.has_out && str_eq(p->call.text.name, "exit"))
            show(p, arena_printf("%s(%s) = ?", p->call.text.name, p->call.text.first_in));
        else
            show(p, arena_printf("%s) = ?", unfinished_line(&p->call.text)));
        p->busy = p->has_call = false;
        show_end(p);
        return 1;
    }
    long result = p->result;
    finish(p, false);
    return result < 0 ? 1 : 0;
}

long process_step(struct process *p, const char *what, const struct request *r, int pass_fd)
{
    mark_in_flight(p, what);
    send(p, r, pass_fd);
    settle();
    if (!finished(p)) {
        copy_string(p->command, sizeof p->command, what);
        fail("%s is blocked in the kernel", what);
    }
    p->busy = false;
    return p->result_ready ? p->result : -ESRCH;
}

void process_command_done(struct process *p)
{
    show_kernel_log();
    show_caught(p);
    show_end(p);
}

void processes_report(void)
{
    for (size_t i = 0; i < count; i++) {
        struct process *p = &table[i];
        if (p->ended)
            continue;
        show_caught(p);
        if (p->busy && finished(p)) {
            if (p->has_call && !p->result_ready)
                show(p, interrupted_line(&p->call.text));
            else if (p->has_call)
                finish(p, true);
            p->busy = p->has_call = false;
            p->command[0] = '\0';
        }
        show_end(p);
    }
}

static void add(const char *name, int pid, int fd)
{
    struct process *p = &table[count];
    memset(p, 0, sizeof *p);
    copy_string(p->name, sizeof p->name, name);
    p->pid = pid;
    p->fd = fd;
    p->slot = (int)count;
    count++;
}

struct process *process_create(const char *name, struct process *parent)
{
    if (strlen(name) > MAX_NAME)
        fail("process name '%s' is longer than %d characters", name, MAX_NAME);
    struct process *old = process_find(name);
    if (old && !old->ended)
        fail("process '%s' exists already", name);
    if (parent)
        check_idle(parent, "proc");
    if (count == MAX_PROCESSES)
        fail("proc: the board runner makes at most %d processes", MAX_PROCESSES);
    int ends[2];
    long r = sys_socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
    if (r < 0)
        fail("proc: no channel to a new process: %ld", r);
    long pid;
    if (parent) {
        struct request spawn = {.kind = REQUEST_SPAWN};
        copy_string(spawn.name, sizeof spawn.name, name);
        pid = process_step(parent, "proc", &spawn, ends[1]);
    } else {
        pid = SYSCALL0(SYS_fork);
        if (pid == 0) {
            /* Only the console's three descriptors, shared as a busybox shell's children have
             * them, and the channel. */
            for (int fd = 3; fd < 1024; fd++)
                if (fd != ends[1])
                    sys_close(fd);
            serve_as_process(name, ends[1]);
        }
    }
    sys_close(ends[1]);
    if (pid < 0) {
        sys_close(ends[0]);
        fail("proc: cannot make process '%s': %ld", name, pid);
    }
    add(name, (int)pid, ends[0]);
    return &table[count - 1];
}

bool processes_end_all(void)
{
    for (size_t i = 0; i < count; i++)
        if (!table[i].dead)
            sys_kill(table[i].pid, SIGKILL);
    for (int looks = 0; looks < SETTLE_LIMIT; looks++) {
        bool all = true;
        for (size_t i = 0; i < count; i++) {
            struct process *p = &table[i];
            if (p->dead)
                continue;
            drain(p);
            reap(p);
            all = all && p->dead;
        }
        if (all)
            break;
        sys_poll(NULL, 0, 10);
    }
    bool all = true;
    for (size_t i = 0; i < count; i++)
        if (!table[i].dead) {
            out_errf("boardrun: process '%s' (%d) does not end\n", table[i].name, table[i].pid);
            all = false;
        }
    count = 0;
    return all;
}
