#include "supervisor.h"

#include "lib.h"
#include "stress.h"
#include "sysx.h"

/* How long the workers of a run have, at most, whatever their count: the run is bounded. */
#define RUN_LIMIT_MS 15000
/* How long a killed worker may take to end before it counts as stuck in the kernel. */
#define END_LIMIT_MS 3000

static struct worker workers[] = {
    {ROLE_SENDER, 0, "sender0"},    {ROLE_SENDER, 1, "sender1"},   {ROLE_READER, 0, "reader"},
    {ROLE_INTRUDER, 0, "intruder"}, {ROLE_EVENTS, 0, "events0"},   {ROLE_EVENTS, 1, "events1"},
    {ROLE_CONTROL, 0, "control0"},  {ROLE_CONTROL, 1, "control1"}, {ROLE_CONTROL, 2, "control2"},
};
#define NWORKERS (sizeof workers / sizeof workers[0])

_Static_assert(NWORKERS <= WORKERS_MAX, "a counts slot for every worker");

static void on_signal(int sig)
{
    (void)sig;
    signals_caught++;
}

/* SIGUSR1 ends a sleeping call with EINTR or restarts it, as the process chose at its start;
 * SIGUSR2 always restarts. */
static void catch_signals(void)
{
    struct board_sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.handler = (uint32_t)(uintptr_t)on_signal;
    sa.flags = rand_below(2) ? SA_RESTART : 0;
    sys_rt_sigaction(SIGUSR1, &sa, NULL);
    sa.flags = SA_RESTART;
    sys_rt_sigaction(SIGUSR2, &sa, NULL);
}

static __attribute__((noreturn)) void run_worker(struct worker *w, uint32_t seed)
{
    self = w;
    mine = &shared->counts[w - workers];
    rand_seed(seed);
    sys_prctl_name(w->name);
    catch_signals();
    /* The supervisor forks with SIGUSR1 and SIGUSR2 blocked: one sent before the handlers were
     * in place waits for them. */
    const uint32_t none[4] = {0};
    sys_rt_sigprocmask(SIG_SETMASK, none, NULL);
    switch (w->role) {
    case ROLE_SENDER:
        sender_main();
    case ROLE_READER:
        reader_main();
    case ROLE_INTRUDER:
        intruder_main();
    case ROLE_EVENTS:
        events_main();
    case ROLE_CONTROL:
        control_main();
    }
    sys_exit(1);
}

static void start(struct worker *w, struct supervision *out)
{
    uint32_t seed = rand_next();
    long pid = sys_fork();
    if (pid == 0)
        run_worker(w, seed);
    if (pid < 0) {
        say("stress: cannot fork %s: %ld", w->name, pid);
        out->faults++;
        w->pid = 0;
        return;
    }
    w->pid = pid;
    w->stopped_for = 0;
    out->starts++;
}

static struct worker *worker_of(long pid)
{
    for (size_t i = 0; i < NWORKERS; i++)
        if (workers[i].pid == pid)
            return &workers[i];
    return NULL;
}

/* Takes in the workers that ended; restarts them while the run goes on. */
static void reap(bool restart, struct supervision *out)
{
    for (;;) {
        int status = 0;
        long pid = sys_waitpid(-1, &status, WNOHANG);
        if (pid <= 0)
            return;
        struct worker *w = worker_of(pid);
        if (!w)
            continue;
        int sig = status & 0x7f;
        if (sig == 0 && (status >> 8 & 0xff) != 0)
            out->faults++; /* it said what */
        else if (sig != 0 && sig != SIGKILL) {
            say("stress: FAULT %s (pid %ld) died of signal %d", w->name, pid, sig);
            out->faults++;
        }
        w->pid = 0;
        if (restart)
            start(w, out);
    }
}

/* One step of the supervisor: a signal, a stop, a kill or nothing, to a worker picked at random;
 * a stopped worker goes on after a few steps. */
static void disturb(struct supervision *out)
{
    for (size_t i = 0; i < NWORKERS; i++) {
        struct worker *w = &workers[i];
        if (w->pid && w->stopped_for && --w->stopped_for == 0)
            sys_kill((int)w->pid, SIGCONT);
    }
    struct worker *w = &workers[rand_below(NWORKERS)];
    if (!w->pid || w->stopped_for)
        return;
    uint32_t k = rand_below(100);
    if (k < 45) {
        sys_kill((int)w->pid, SIGUSR1);
        out->signals++;
    } else if (k < 60) {
        sys_kill((int)w->pid, SIGUSR2);
        out->signals++;
    } else if (k < 72) {
        sys_kill((int)w->pid, SIGKILL);
        out->kills++;
    } else if (k < 80) {
        sys_kill((int)w->pid, SIGSTOP);
        w->stopped_for = 1 + (int)rand_below(4);
        out->stops++;
    }
}

/* Kills every worker and waits for each to end; one that does not is stuck in the kernel. */
static void end_all(struct supervision *out)
{
    for (size_t i = 0; i < NWORKERS; i++)
        if (workers[i].pid) {
            sys_kill((int)workers[i].pid, SIGKILL);
            sys_kill((int)workers[i].pid, SIGCONT);
        }
    uint32_t since = now_ms();
    for (;;) {
        reap(false, out);
        size_t left = 0;
        for (size_t i = 0; i < NWORKERS; i++)
            left += workers[i].pid != 0;
        if (!left)
            return;
        if (now_ms() - since > END_LIMIT_MS) {
            for (size_t i = 0; i < NWORKERS; i++)
                if (workers[i].pid) {
                    say("stress: FAULT %s (pid %ld) did not end after SIGKILL", workers[i].name,
                        workers[i].pid);
                    out->stuck++;
                    workers[i].pid = 0;
                }
            return;
        }
        sleep_ms(5);
    }
}

void supervise(uint32_t steps, uint32_t seed, struct supervision *out)
{
    rand_seed(seed);
    memset(out, 0, sizeof *out);
    const uint32_t signals[4] = {1u << (SIGUSR1 - 1) | 1u << (SIGUSR2 - 1)};
    sys_rt_sigprocmask(SIG_BLOCK, signals, NULL);
    for (size_t i = 0; i < NWORKERS; i++)
        start(&workers[i], out);
    uint32_t began = now_ms();
    for (uint32_t step = 0; step < steps; step++) {
        if (now_ms() - began > RUN_LIMIT_MS) {
            say("stress: the time limit came after %u steps", step);
            break;
        }
        sleep_ms(1);
        reap(true, out);
        disturb(out);
    }
    end_all(out);
}
