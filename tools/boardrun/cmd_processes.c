/* The board's processes: made, signalled, waited for, listed. */

#include "abi.h"
#include "channel.h"
#include "command_line.h"
#include "commands.h"
#include "errnos.h"
#include "fail.h"
#include "flags.h"
#include "lib.h"
#include "modfiles.h"
#include "numbers.h"
#include "output.h"
#include "process_calls.h"
#include "processes.h"
#include "signals.h"
#include "strace.h"
#include "sys.h"

/* Creates the runner's named processes, signals them, sets their signal actions, checks that they
   have settled, and shows them through /proc. Commands that take a process name look it up with
   named, which fails the command when it is unknown. kill is sent by the runner itself, while trap
   has the target process make the call through its slot, so the target must be alive and idle. ps
   and lsof share numbered_entries to read a /proc directory as a sorted list of numbers, then read
   a file per entry and leave out those that can't be read. */
static struct process *named(const char *command, const char *name)
{
    struct process *p = process_find(name);
    if (!p)
        fail("%s: no process '%s'", command, name);
    return p;
}

static int proc(struct invocation *call)
{
    if (call->argc < 2 || call->argc > 3)
        usage_error(call);
    /* A named parent has to exist already; without one, process_create gets NULL. */
    struct process *parent = call->argc == 3 ? named("proc", call->args[2]) : NULL;
    if (!is_identifier(call->args[1], strlen(call->args[1])))
        fail("proc: bad process name '%s'", call->args[1]);
    process_create(call->args[1], parent);
    return 0;
}

static int kill(struct invocation *call)
{
    int sig = SIGTERM;
    size_t i = 1;
    /* Both "-s TERM" and "-TERM" are taken. A lone "-" matches neither form and is looked up as a
       process name. */
    if (i < call->argc && str_eq(call->args[i], "-s") && i + 1 < call->argc) {
        sig = signal_by_name(call->args[i + 1]);
        if (sig == 0)
            fail("kill: bad signal '%s'", call->args[i + 1]);
        i += 2;
    } else if (i < call->argc && call->args[i][0] == '-' && call->args[i][1]) {
        sig = signal_by_name(call->args[i] + 1);
        if (sig == 0)
            fail("kill: bad signal '%s'", call->args[i]);
        i++;
    }
    if (i >= call->argc)
        usage_error(call);
    int status = 0;
    for (; i < call->argc; i++) {
        struct process *p = named("kill", call->args[i]);
        /* An ended process gets -ESRCH without a system call, because the kernel may have given
           its pid to something else by now. */
        long r = p->ended ? -ESRCH : sys_kill(p->pid, sig);
        if (r < 0) {
            out_errf("kill: can't kill %s: %s\n", p->name, error_text(r));
            /* A failure is remembered but the remaining processes are still signalled. */
            status = 1;
        }
    }
    return status;
}

static int trap(struct invocation *call)
{
    if (call->argc != 4)
        usage_error(call);
    struct process *p = named("trap", call->args[1]);
    int sig = signal_by_name(call->args[2]);
    if (sig == 0)
        fail("trap: bad signal '%s'", call->args[2]);
    const char *action = call->args[3];
    /* Starts as the default action with no flags and an empty mask, so "default" needs no change
       beyond the text shown. */
    struct board_sigaction act = {0, SIG_DFL, {0, 0, 0, 0}};
    const char *shown;
    if (str_eq(action, "default")) {
        shown = "{sa_handler=SIG_DFL}";
    } else if (str_eq(action, "ignore")) {
        act.handler = SIG_IGN;
        shown = "{sa_handler=SIG_IGN}";
    } else if (str_eq(action, "catch")) {
        /* Without SA_RESTART a blocked call that the signal interrupts can return EINTR to its
           caller; "restart" uses the same handler but asks the kernel to resume such calls where
           it can. */
        act.handler = (uint32_t)(uintptr_t)caught_signal;
        shown = "{sa_handler=handler, sa_flags=0}";
    } else if (str_eq(action, "restart")) {
        act.handler = (uint32_t)(uintptr_t)caught_signal;
        act.flags = SA_RESTART;
        shown = "{sa_handler=handler, sa_flags=SA_RESTART}";
    } else {
        fail("trap: bad action '%s' (default, ignore, catch, restart)", action);
    }
    check_alive(p, "trap");
    /* The process installs the action itself, between its calls. */
    check_idle(p, "trap");
    uint8_t *slot = process_slot(p);
    memcpy(slot, &act, sizeof act);
    /* The old action is not asked for, hence the 0. The 16 is the size in bytes of the signal set,
       which the kernel compares with its own and answers with EINVAL if they differ. */
    long r = step_call(p, "trap", SYS_rt_sigaction, sig, (long)(uintptr_t)slot, 0, 16);
    out_linef("%ssigaction(%s, %s, NULL)%s\n", process_prefix(p), signal_name(sig), shown,
              result_text(r));
    return r < 0 ? 1 : 0;
}

/* Never blocks: it succeeds if the chosen processes, or all of them when none is named, have ended
   or are not in a call, and fails the command at the first that still is. */
static int wait(struct invocation *call)
{
    struct process *which[MAX_PROCESSES];
    size_t n = 0;
    if (call->argc == 1) {
        for (size_t i = 0; i < process_count(); i++)
            which[n++] = process_at(i);
    } else {
        for (size_t i = 1; i < call->argc && n < MAX_PROCESSES; i++)
            which[n++] = named("wait", call->args[i]);
    }
    /* Everything has settled already: a call still going on waits for something only a later
     * command can bring. */
    for (size_t i = 0; i < n; i++)
        if (!which[i]->ended && which[i]->busy)
            fail("wait: %s is still in %s", which[i]->name, busy_in(which[i]));
    return 0;
}

static bool all_digits(const char *s)
{
    /* An empty string would otherwise pass the loop below and count as a number. */
    if (!*s)
        return false;
    for (; *s; s++)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

/* The numbers among a directory's entries, in order. */
static size_t numbered_entries(const char *dir, long *numbers, size_t cap)
{
    /* A directory that can't be opened, such as that of a process that has just gone, gives an
       empty list. */
    long fd = sys_open(dir, O_RDONLY, 0);
    if (fd < 0)
        return 0;
    static char buf[4096];
    size_t n = 0;
    long got;
    /* One call returns as many whole entries as fit in buf, so it is repeated until it gives 0 at
       the end or a negative error. */
    while ((got = sys_getdents64((int)fd, buf, sizeof buf)) > 0) {
        for (long at = 0; at < got;) {
            struct board_dirent64 *d = (struct board_dirent64 *)(buf + at);
            /* Entries vary in length, and reclen is the distance to the next one. Names such as
               "." and "self" are dropped by all_digits, and numbers beyond cap are left out. */
            at += d->reclen;
            long long v = 0;
            if (n < cap && all_digits(d->name) && parse_integer(d->name, &v, 0, 1 << 30))
                numbers[n++] = (long)v;
        }
    }
    sys_close((int)fd);
    /* Insertion sort by value, so 9 comes before 10, which an order by name would reverse. */
    for (size_t i = 1; i < n; i++)
        for (size_t j = i; j > 0 && numbers[j - 1] > numbers[j]; j--) {
            long t = numbers[j];
            numbers[j] = numbers[j - 1];
            numbers[j - 1] = t;
        }
    return n;
}

/* From /proc/PID/stat: the name, the state and whether it is a kernel thread. */
static bool stat_of(long pid, char *name, size_t cap, char *state, bool *kernel_thread)
{
    char *text = NULL;
    if (read_whole_file(arena_printf("/proc/%ld/stat", pid), &text) <= 0)
        return false;
    /* The name stands in parentheses and may hold some itself, so it runs from the first '(' to
       the last ')': "7 (a) b) S" gives "a) b". */
    char *open = strchr(text, '('), *close = NULL;
    for (char *c = text; *c; c++)
        if (*c == ')')
            close = c;
    if (!open || !close || close[1] != ' ')
        return false;
    *close = '\0';
    copy_string(name, cap, open + 1);
    *state = close[2];
    /* The fields from the state on: state ppid pgrp session tty_nr tpgid flags. */
    char *field = close + 2;
    /* Six steps lead from the state to the flags. In "2 (kthreadd) S 0 0 0 0 -1 2129984 ..." they
       pass S, 0, 0, 0, 0 and -1 and stop at 2129984, which is 0x208040 and has the PF_KTHREAD bit
       0x200000 set. If the line ends early, field becomes NULL and the process is not taken for a
       kernel thread. */
    for (int k = 0; k < 6 && field; k++) {
        field = strchr(field, ' ');
        if (field)
            field++;
    }
    long long flags = 0;
    char *end = field ? strchr(field, ' ') : NULL;
    if (end)
        *end = '\0';
    *kernel_thread =
        field && parse_integer(field, &flags, 0, 0xffffffffll) && ((uint32_t)flags & PF_KTHREAD);
    return true;
}

static int ps(struct invocation *call)
{
    if (call->argc != 1)
        usage_error(call);
    static long pids[4096];
    size_t n = numbered_entries("/proc", pids, sizeof pids / sizeof pids[0]);
    struct text out = text_of("  PID STAT COMMAND\n");
    for (size_t i = 0; i < n; i++) {
        char name[64], state;
        bool kernel_thread;
        /* A process can end between the listing of /proc and this read; its row is then left out. */
        if (!stat_of(pids[i], name, sizeof name, &state, &kernel_thread))
            continue;
        text_addf(&out, "%5ld %c    %s%s%s\n", pids[i], state, kernel_thread ? "[" : "", name,
                  kernel_thread ? "]" : "");
    }
    out_text(out.s, out.len);
    return 0;
}

/* "pos:\t0\nflags:\t02\n" of /proc/PID/fdinfo/FD */
static bool fdinfo(long pid, long fd, long long *pos, uint32_t *flags)
{
    char *text = NULL;
    if (read_whole_file(arena_printf("/proc/%ld/fdinfo/%ld", pid, fd), &text) <= 0)
        return false;
    bool have_pos = false, have_flags = false;
    /* Lines are cut in place at their newline. After the last one, line is NULL or points at the
       final NUL, and either ends the loop. */
    for (char *line = text; line && *line;) {
        char *end = strchr(line, '\n');
        if (end)
            *end = '\0';
        if (starts_with(line, "pos:\t"))
            have_pos = parse_integer(line + 5, pos, 0, 1ll << 40);
        if (starts_with(line, "flags:\t")) {
            long long f = 0;
            have_flags = parse_integer(line + 7, &f, 0, 0xffffffffll);
            *flags = (uint32_t)f;
        }
        line = end ? end + 1 : NULL;
    }
    /* Both values must have been found and parsed; otherwise the caller skips the descriptor. */
    return have_pos && have_flags;
}

static int lsof(struct invocation *call)
{
    if (call->argc > 2)
        usage_error(call);
    /* Called just for its failure on an unknown name; the loop below does the selecting. */
    if (call->argc == 2)
        named("lsof", call->args[1]);
    struct text out = text_new();
    for (size_t i = 0; i < process_count(); i++) {
        const struct process *p = process_at(i);
        if (p->ended || (call->argc == 2 && !str_eq(p->name, call->args[1])))
            continue;
        long fds[1024];
        size_t n = numbered_entries(arena_printf("/proc/%d/fd", p->pid), fds, 1024);
        for (size_t k = 0; k < n; k++) {
            if (fds[k] == CHANNEL_FD)
                continue; /* the runner's own */
            char path[512];
            /* readlink writes no NUL, so one byte of path is held back for the terminator set
               next. A failed read leaves an empty path, shown as "(deleted)". */
            long len = sys_readlink(arena_printf("/proc/%d/fd/%ld", p->pid, fds[k]), path,
                                    sizeof path - 1);
            path[len > 0 ? len : 0] = '\0';
            long long pos = 0;
            uint32_t flags = 0;
            if (!fdinfo(p->pid, fds[k], &pos, &flags))
                continue;
            text_addf(&out, "%s %ld %s %s pos %lld\n", p->name, fds[k],
                      len > 0 ? path : "(deleted)", open_flags_string(flags), pos);
        }
    }
    out_text(out.s, out.len);
    return 0;
}

static const struct command commands[] = {
    {"proc", "proc NAME [PARENT]", WHERE_SHELL, proc},
    {"kill", "kill [-SIGNAL|-s SIGNAL] PROC...", WHERE_SHELL, kill},
    {"trap", "trap PROC SIGNAL default|ignore|catch|restart", WHERE_SHELL, trap},
    {"wait", "wait [PROC]...", WHERE_SHELL, wait},
    {"ps", "ps", WHERE_SHELL, ps},
    {"lsof", "lsof [PROC]", WHERE_SHELL, lsof},
};

const struct command_group process_commands = {commands, sizeof commands / sizeof commands[0]};
