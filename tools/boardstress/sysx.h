#ifndef BOARDSTRESS_SYSX_H
#define BOARDSTRESS_SYSX_H

/* The system calls the stress makes beyond those of the board agent's sys.h (processes, sleeping
 * and the clock, modules, nodes and mounts, powering off), and the board's numbers by the names
 * the kernel gives them. Same convention: a result >= 0, or minus the error number. */

#include "sys.h"

/* Error numbers, signals (and SA_RESTART), open flags, poll bits and the file ioctls, from the
 * board's tables. The agent's abi.h spells POLLIN itself; the table's is the same bit. */
#undef POLLIN
#define BOARD_ERRNO(name, number, text) name = number,
#define BOARD_ERRNO_ALIAS(name, same)
#define BOARD_SIGNAL(name, number)         name = number,
#define BOARD_SIGNAL_CONSTANT(name, value) name = value,
#define BOARD_OPEN_FLAG(name, value)       name = value,
#define BOARD_OPEN_FLAG_ALIAS(name, same)
#define BOARD_POLL(name, value) name = value,
#define BOARD_POLL_ALIAS(name, same)
#define BOARD_IOC(name, value)
#define BOARD_IOCTL(name, value) name = (int)(value),
enum {
#include "errno.def"
};
enum {
#include "signal.def"
};
enum {
#include "fcntl.def"
};
enum {
#include "poll.def"
};
enum {
#include "ioctl.def"
};
#undef BOARD_ERRNO
#undef BOARD_ERRNO_ALIAS
#undef BOARD_SIGNAL
#undef BOARD_SIGNAL_CONSTANT
#undef BOARD_OPEN_FLAG
#undef BOARD_OPEN_FLAG_ALIAS
#undef BOARD_POLL
#undef BOARD_POLL_ALIAS
#undef BOARD_IOC
#undef BOARD_IOCTL

#define SYS_exit          NR(1)
#define SYS_unlink        NR(10)
#define SYS_getpid        NR(20)
#define SYS_nanosleep     NR(166)
#define SYS_clock_gettime NR(263)

#define CLOCK_MONOTONIC 1

#define S_IFCHR 0020000
/* A device number as mknod takes it: the minor's low byte, the major, then the minor's rest. */
#define DEV_MAKE(ma, mi) ((((mi)&0xff) | ((ma) << 8) | (((mi) & ~0xffu) << 12)))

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
static inline long sys_unlink(const char *path)
{
    return SYSCALL1(SYS_unlink, path);
}
static inline long sys_mknod(const char *path, unsigned mode, unsigned dev)
{
    return SYSCALL3(SYS_mknod, path, mode, dev);
}
static inline long sys_mount(const char *source, const char *target, const char *type)
{
    return SYSCALL5(SYS_mount, source, target, type, 0, 0);
}
static inline long sys_syslog(int action, char *buf, int len)
{
    return SYSCALL3(SYS_syslog, action, buf, len);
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
