/* The process side of a channel: what a board process made by the agent runs. It waits for
 * requests and makes the calls they ask for, so that every call is a real call of a real process
 * of the board. */

#include "channel.h"
#include "lib.h"
#include "sys.h"

static void send_message(uint32_t kind, int32_t value)
{
    struct child_message m = {kind, value};
    const char *p = (const char *)&m;
    size_t left = sizeof m;
    while (left > 0) {
        long n = sys_write(CHANNEL_FD, p, left);
        if (n == -AGENT_EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= (size_t)n;
    }
}

static void caught_signal(int sig)
{
    send_message(CHILD_CAUGHT, sig);
}

/* The answer goes out with every signal blocked, so that a handler's message cannot come in the
 * middle of it. */
static void answer(long result)
{
    static const uint32_t all[4] = {~0u, ~0u, ~0u, ~0u};
    uint32_t old[4];
    sys_rt_sigprocmask(SIG_BLOCK, all, old);
    send_message(CHILD_RESULT, (int32_t)result);
    sys_rt_sigprocmask(SIG_SETMASK, old, NULL);
}

/* A request, with the descriptor it carries in *passed (or -1); 0 when the agent went away. */
static long receive(struct child_request *r, int *passed)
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
        long n = SYSCALL3(SYS_recvmsg, CHANNEL_FD, &msg, 0);
        if (n == -AGENT_EINTR)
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
        if (sig != AGENT_SIGKILL && sig != AGENT_SIGSTOP)
            sys_rt_sigaction(sig, &dfl, NULL);
    static const uint32_t none[4] = {0, 0, 0, 0};
    sys_rt_sigprocmask(SIG_SETMASK, none, NULL);
}

/* A process that shares this one's open files (copies of its descriptors, as fork makes them),
 * a child of the agent rather than of this process so that the agent sees its end. */
static long spawn(const struct child_request *r, int channel)
{
    if (channel < 0)
        return -AGENT_EINVAL;
    long pid = SYSCALL2(SYS_clone, CLONE_PARENT | AGENT_SIGCHLD, 0);
    if (pid == 0)
        serve_as_child(r->name, channel);
    sys_close(channel);
    return pid;
}

static long set_action(const struct child_request *r)
{
    struct board_sigaction act = {r->flags, SIG_DFL, {0, 0, 0, 0}};
    if (r->disposition == AGENT_SIG_IGNORE)
        act.handler = SIG_IGN;
    else if (r->disposition == AGENT_SIG_CATCH)
        act.handler = (uint32_t)(uintptr_t)caught_signal;
    else if (r->disposition != AGENT_SIG_DEFAULT)
        return -AGENT_EINVAL;
    return sys_rt_sigaction((int)r->signal, &act, NULL);
}

static long call(const struct agent_call *c)
{
    void *protected = (void *)(uintptr_t)c->protect_address;
    if (c->protect_length)
        sys_mprotect(protected, c->protect_length, (int)c->protect_prot);
    long result =
        board_syscall((long)c->nr, (long)c->args[0], (long)c->args[1], (long)c->args[2],
                      (long)c->args[3], (long)c->args[4], (long)c->args[5], (long)c->args[6]);
    if (c->protect_length)
        sys_mprotect(protected, c->protect_length, PROT_READ | PROT_WRITE);
    return result;
}

/* Executes a program of the board's /bin in this process, its output and errors the pipe end
 * that came with the request. Returns only when the program is not there; once it is, a failed
 * exec ends the process as a shell's child ends (127). At the exec the channel closes: that is
 * how the agent learns that the process runs the program. */
static long exec_program(const struct child_request *r, int output)
{
    if (output < 0)
        return -AGENT_EINVAL;
    char *const *argv = (char *const *)(uintptr_t)r->argv;
    static char path[256] = "/bin/";
    if (!copy_string(path + 5, sizeof path - 5, argv[0])) {
        sys_close(output);
        return -AGENT_ENAMETOOLONG;
    }
    long err = SYSCALL2(SYS_access, path, X_OK);
    if (err < 0) {
        sys_close(output);
        return err;
    }
    long in = sys_open("/dev/null", AGENT_O_RDONLY, 0);
    if (in >= 0 && in != 0) {
        sys_dup2((int)in, 0);
        sys_close((int)in);
    }
    sys_dup2(output, 1);
    sys_dup2(output, 2);
    sys_close(output);
    SYSCALL3(SYS_fcntl, CHANNEL_FD, F_SETFD, FD_CLOEXEC);
    static char *const environment[] = {"PATH=/bin", NULL};
    SYSCALL3(SYS_execve, path, argv, environment);
    sys_exit_group(127);
}

void serve_as_child(const char *name, int channel)
{
    if (channel != CHANNEL_FD) {
        sys_dup2(channel, CHANNEL_FD);
        sys_close(channel);
    }
    SYSCALL2(SYS_prctl, PR_SET_NAME, name);
    default_dispositions();
    for (;;) {
        struct child_request r;
        int passed;
        if (receive(&r, &passed) == 0)
            sys_exit_group(0);
        if (r.kind == CHILD_SPAWN) {
            answer(spawn(&r, passed));
            continue;
        }
        if (r.kind == CHILD_EXEC) {
            answer(exec_program(&r, passed));
            continue;
        }
        if (passed >= 0)
            sys_close(passed);
        if (r.kind == CHILD_SIGACTION)
            answer(set_action(&r));
        else if (r.kind == CHILD_CALL)
            answer(call(&r.call));
        else
            answer(-AGENT_EINVAL);
    }
}
