#ifndef BOARDSTRESS_SYSX_H
#define BOARDSTRESS_SYSX_H

/* The system calls the stress makes beyond those of the runner's sys.h: processes, sleeping and
 * the clock, modules, nodes and mounts, powering off. Same convention: a result >= 0, or minus
 * the error number. */

#include "sys.h"

#define SYS_getpid        NR(20)
#define SYS_nanosleep     NR(166)
#define SYS_clock_gettime NR(263)

#define SIGUSR2 17
#define SIGCONT 25

#define CLOCK_MONOTONIC 1

struct board_timespec {
    int32_t sec;
    int32_t nsec;
};

static inline long sys_fork(void)
{
    return SYSCALL0(SYS_fork);
}
static inline long sys_sched_yield(void)
{
    return SYSCALL0(SYS_sched_yield);
}
static inline long sys_getpid(void)
{
    return SYSCALL0(SYS_getpid);
}
static inline __attribute__((noreturn)) void sys_exit(int status)
{
    for (;;)
        SYSCALL1(SYS_exit, status);
}
static inline long sys_nanosleep(const struct board_timespec *t)
{
    return SYSCALL2(SYS_nanosleep, t, NULL);
}
static inline long sys_clock_gettime(int clock, struct board_timespec *t)
{
    return SYSCALL2(SYS_clock_gettime, clock, t);
}
static inline long sys_init_module(const void *image, size_t len, const char *params)
{
    return SYSCALL3(SYS_init_module, image, len, params);
}
static inline long sys_delete_module(const char *name, int flags)
{
    return SYSCALL2(SYS_delete_module, name, flags);
}
static inline long sys_mknod(const char *path, unsigned mode, unsigned dev)
{
    return SYSCALL3(SYS_mknod, path, mode, dev);
}
static inline long sys_mount(const char *source, const char *target, const char *type)
{
    return SYSCALL5(SYS_mount, source, target, type, 0, 0);
}
static inline long sys_prctl_name(const char *name)
{
    return SYSCALL2(SYS_prctl, PR_SET_NAME, name);
}
static inline __attribute__((noreturn)) void sys_power_off(void)
{
    for (;;)
        SYSCALL3(SYS_reboot, REBOOT_MAGIC1, REBOOT_MAGIC2, REBOOT_POWER_OFF);
}

#endif
