/* The process side of a channel: what a process made by the runner runs. It waits for requests
 * and makes the calls they ask for, so that every call of a script is a real call of a real
 * process of the board. */

#include "abi.h"
#include "channel.h"
#include "lib.h"
#include "sys.h"

static void send_message(uint32_t kind, int32_t value)
{
    struct message m = {kind, value};
    const char *p = (const char *)&m;
    size_t left = sizeof m;
    while (left > 0) {
        long n = sys_write(CHANNEL_FD, p, left);
        if (n == -EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= (size_t)n;
    }
}

void caught_signal(int sig)
{
    send_message(MESSAGE_SIGNAL, sig);
}

/* The answer goes out with every signal blocked, so that a handler's message cannot come in the
 * middle of it. */
static void answer(long result)
{
    static const uint32_t all[4] = {~0u, ~0u, ~0u, ~0u};
    uint32_t old[4];
    sys_rt_sigprocmask(SIG_BLOCK, all, old);
    send_message(MESSAGE_RESULT, (int32_t)result);
    sys_rt_sigprocmask(SIG_SETMASK, old, NULL);
}

/* A request, with the descriptor it carries in *passed (or -1); 0 when the runner went away. */
static long receive(struct request *r, int *passed)
{
    union {
        struct board_cmsghdr h;
        uint8_t bytes[sizeof(struct board_cmsghdr) + sizeof(int)];
    } control;
    size_t got = 0;
    *passed = -1;
    while (got < sizeof *r) {
        struct board_iovec iov = {(char *)r + got, sizeof *r - got};
        struct board_msghdr msg = {NULL, 0, &iov, 1, &control, sizeof control, 0};
        long n = sys_recvmsg(CHANNEL_FD, &msg, 0);
        if (n == -EINTR)
            continue;
        if (n <= 0)
            return 0;
        if (msg.controllen >= sizeof control.bytes && control.h.level == SOL_SOCKET &&
            control.h.type == SCM_RIGHTS)
            memcpy(passed, control.bytes + sizeof control.h, sizeof *passed);
        got += (size_t)n;
    }
    return (long)got;
}

static void default_dispositions(void)
{
    struct board_sigaction dfl = {0, SIG_DFL, {0, 0, 0, 0}};
    for (int sig = 1; sig < NSIG; sig++)
        if (sig != SIGKILL && sig != SIGSTOP)
            sys_rt_sigaction(sig, &dfl, NULL);
    static const uint32_t none[4] = {0, 0, 0, 0};
    sys_rt_sigprocmask(SIG_SETMASK, none, NULL);
}

/* A process that shares this one's open files (copies of its descriptors, as fork makes them),
 * a child of the runner rather than of this process so that the runner sees its end. */
static long spawn(const struct request *r, int channel)
{
    if (channel < 0)
        return -EINVAL;
    long pid = SYSCALL2(SYS_clone, CLONE_PARENT | SIGCHLD, 0);
    if (pid == 0)
        serve_as_process(r->name, channel);
    sys_close(channel);
    return pid;
}

static long call(const struct request *r)
{
    void *protected = (void *)(uintptr_t)r->protect_addr;
    if (r->protect_len)
        sys_mprotect(protected, r->protect_len, (int)r->protect_prot);
    long result = board_syscall(r->nr, r->args[0], r->args[1], r->args[2], r->args[3], r->args[4],
                                r->args[5], r->args[6]);
    if (r->protect_len)
        sys_mprotect(protected, r->protect_len, PROT_READ | PROT_WRITE);
    return result;
}

void serve_as_process(const char *name, int channel)
{
    if (channel != CHANNEL_FD) {
        sys_dup2(channel, CHANNEL_FD);
        sys_close(channel);
    }
    SYSCALL2(SYS_prctl, PR_SET_NAME, name);
    default_dispositions();
    for (;;) {
        struct request r;
        int passed;
        if (receive(&r, &passed) == 0)
            sys_exit_group(0);
        if (r.kind == REQUEST_SPAWN) {
            answer(spawn(&r, passed));
            continue;
        }
        if (passed >= 0)
            sys_close(passed);
        answer(call(&r));
    }
}
