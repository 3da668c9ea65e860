#ifndef BOARD_AGENT_SYS_H
#define BOARD_AGENT_SYS_H

/* The system calls the agent makes for itself, each a thin wrapper over board_syscall: a result
 * >= 0, or minus the error number. */

#include "abi.h"

long board_syscall(long nr, long a1, long a2, long a3, long a4, long a5, long a6, long a7);

#define SYSCALL0(n)          board_syscall((n), 0, 0, 0, 0, 0, 0, 0)
#define SYSCALL1(n, a)       board_syscall((n), (long)(a), 0, 0, 0, 0, 0, 0)
#define SYSCALL2(n, a, b)    board_syscall((n), (long)(a), (long)(b), 0, 0, 0, 0, 0)
#define SYSCALL3(n, a, b, c) board_syscall((n), (long)(a), (long)(b), (long)(c), 0, 0, 0, 0)
#define SYSCALL4(n, a, b, c, d)                                                                    \
    board_syscall((n), (long)(a), (long)(b), (long)(c), (long)(d), 0, 0, 0)
#define SYSCALL5(n, a, b, c, d, e)                                                                 \
    board_syscall((n), (long)(a), (long)(b), (long)(c), (long)(d), (long)(e), 0, 0)
#define SYSCALL6(n, a, b, c, d, e, f)                                                              \
    board_syscall((n), (long)(a), (long)(b), (long)(c), (long)(d), (long)(e), (long)(f), 0)

static inline long sys_read(int fd, void *buf, size_t n)
{
    return SYSCALL3(SYS_read, fd, buf, n);
}
static inline long sys_write(int fd, const void *buf, size_t n)
{
    return SYSCALL3(SYS_write, fd, buf, n);
}
static inline long sys_open(const char *path, int flags, unsigned mode)
{
    return SYSCALL3(SYS_open, path, flags, mode);
}
static inline long sys_openat(int dir, const char *path, int flags, unsigned mode)
{
    return SYSCALL4(SYS_openat, dir, path, flags, mode);
}
static inline long sys_close(int fd)
{
    return SYSCALL1(SYS_close, fd);
}
static inline long sys_dup2(int from, int to)
{
    return SYSCALL2(SYS_dup2, from, to);
}
static inline long sys_kill(int pid, int sig)
{
    return SYSCALL2(SYS_kill, pid, sig);
}
static inline long sys_waitpid(int pid, int *status, int options)
{
    return SYSCALL3(SYS_waitpid, pid, status, options);
}
static inline long sys_poll(struct board_pollfd *fds, unsigned n, int timeout_ms)
{
    return SYSCALL3(SYS_poll, fds, n, timeout_ms);
}
static inline long sys_ioctl(int fd, unsigned cmd, unsigned long arg)
{
    return SYSCALL3(SYS_ioctl, fd, cmd, arg);
}
static inline long sys_mmap(void *addr, size_t len, int prot, int flags, int fd, long off)
{
    return SYSCALL6(SYS_mmap, addr, len, prot, flags, fd, off);
}
static inline long sys_munmap(void *addr, size_t len)
{
    return SYSCALL2(SYS_munmap, addr, len);
}
static inline long sys_mprotect(void *addr, size_t len, int prot)
{
    return SYSCALL3(SYS_mprotect, addr, len, prot);
}
static inline long sys_rt_sigaction(int sig, const struct board_sigaction *act,
                                    struct board_sigaction *old)
{
    return SYSCALL4(SYS_rt_sigaction, sig, act, old, 16);
}
static inline long sys_rt_sigprocmask(int how, const uint32_t *set, uint32_t *old)
{
    return SYSCALL4(SYS_rt_sigprocmask, how, set, old, 16);
}
static inline __attribute__((noreturn)) void sys_exit_group(int status)
{
    for (;;)
        SYSCALL1(SYS_exit_group, status);
}

#endif
