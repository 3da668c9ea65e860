#ifndef BOARD_AGENT_ABI_H
#define BOARD_AGENT_ABI_H

/* The board's user ABI as the agent itself uses it: 32-bit big-endian MIPS, o32, Linux 2.6.32.
 * Error numbers, signals and open flags come from the board's tables (the asm .def tables); the
 * system call numbers and record layouts below are the ones the agent's own work needs. */

#include <stddef.h>
#include <stdint.h>

#define BOARD_ERRNO(name, number, text) AGENT_##name = number,
#define BOARD_ERRNO_ALIAS(name, same)
enum {
    AGENT_ERRNO_NONE = 0,
#include "errno.def"
};
#undef BOARD_ERRNO
#undef BOARD_ERRNO_ALIAS

#define BOARD_SIGNAL(name, number) AGENT_##name = number,
#define BOARD_SIGNAL_CONSTANT(name, value)
enum {
    AGENT_SIGNAL_NONE = 0,
#include "signal.def"
};
#undef BOARD_SIGNAL
#undef BOARD_SIGNAL_CONSTANT

#define BOARD_OPEN_FLAG(name, value) AGENT_##name = value,
#define BOARD_OPEN_FLAG_ALIAS(name, same)
enum {
#include "fcntl.def"
};
#undef BOARD_OPEN_FLAG
#undef BOARD_OPEN_FLAG_ALIAS

#define NSIG 128 /* signals 1..127 */

/* System call numbers: o32 numbers start at 4000. */
#define NR(n)              (4000 + (n))
#define SYS_fork           NR(2)
#define SYS_read           NR(3)
#define SYS_write          NR(4)
#define SYS_open           NR(5)
#define SYS_close          NR(6)
#define SYS_waitpid        NR(7)
#define SYS_mknod          NR(14)
#define SYS_mount          NR(21)
#define SYS_kill           NR(37)
#define SYS_mkdir          NR(39)
#define SYS_ioctl          NR(54)
#define SYS_chroot         NR(61)
#define SYS_chdir          NR(12)
#define SYS_dup2           NR(63)
#define SYS_readlink       NR(85)
#define SYS_reboot         NR(88)
#define SYS_mmap           NR(90)
#define SYS_munmap         NR(91)
#define SYS_syslog         NR(103)
#define SYS_clone          NR(120)
#define SYS_mprotect       NR(125)
#define SYS_init_module    NR(128)
#define SYS_delete_module  NR(129)
#define SYS_sched_yield    NR(162)
#define SYS_nanosleep      NR(166)
#define SYS_recvmsg        NR(177)
#define SYS_sendmsg        NR(179)
#define SYS_socketpair     NR(184)
#define SYS_poll           NR(188)
#define SYS_prctl          NR(192)
#define SYS_rt_sigaction   NR(194)
#define SYS_rt_sigprocmask NR(195)
#define SYS_stat64         NR(213)
#define SYS_lstat64        NR(214)
#define SYS_getdents64     NR(219)
#define SYS_exit_group     NR(246)
#define SYS_execve         NR(11)
#define SYS_access         NR(33)
#define SYS_fcntl          NR(55)
#define SYS_pipe2          NR(328)
#define SYS_openat         NR(288)

#define SIG_DFL     0u
#define SIG_IGN     1u
#define SIG_BLOCK   1
#define SIG_SETMASK 3

/* The kernel's struct sigaction on MIPS: the flags come first. */
struct board_sigaction {
    uint32_t flags;
    uint32_t handler;
    uint32_t mask[4];
};

struct board_stat64 {
    uint32_t dev;
    uint32_t pad0[3];
    uint64_t ino;
    uint32_t mode;
    uint32_t nlink;
    uint32_t uid;
    uint32_t gid;
    uint32_t rdev;
    uint32_t pad1[3];
    int64_t size;
    uint32_t times[6]; /* atime, its nanoseconds, mtime, ..., ctime, ... */
    uint32_t blksize;
    uint32_t pad2;
    int64_t blocks;
};

struct board_dirent64 {
    uint64_t ino;
    int64_t off;
    uint16_t reclen;
    uint8_t type;
    char name[];
};

struct board_pollfd {
    int32_t fd;
    int16_t events;
    int16_t revents;
};
#define POLLIN 0x0001

/* The MIPS termios as TCGETS gives it: four flag words, the line discipline, 23 characters. */
struct board_termios {
    uint32_t iflag, oflag, cflag, lflag;
    uint8_t line;
    uint8_t cc[23];
};
#define TCGETS 0x540d
#define TCSETS 0x540e
#define VMIN   4
#define VTIME  5
#define CSIZE  0x0030
#define CS8    0x0030
#define PARENB 0x0100
#define CREAD  0x0080
#define CLOCAL 0x0800

#define PROT_READ     1
#define PROT_WRITE    2
#define MAP_SHARED    0x001
#define MAP_ANONYMOUS 0x800
#define PAGE_SIZE     4096u

/* Sockets: MIPS swaps the numbers of stream and datagram sockets. */
#define AF_UNIX     1
#define SOCK_STREAM 2
#define SOL_SOCKET  0xffff
#define SCM_RIGHTS  1

struct board_iovec {
    void *base;
    size_t len;
};

struct board_msghdr {
    void *name;
    int namelen;
    struct board_iovec *iov;
    size_t iovlen;
    void *control;
    size_t controllen;
    unsigned flags;
};

struct board_cmsghdr {
    size_t len;
    int level;
    int type;
};

#define CLONE_PARENT 0x00008000
#define WNOHANG      1
#define F_SETFD      2
#define FD_CLOEXEC   1
#define X_OK         1
#define PR_SET_NAME  15
#define AT_FDCWD     (-100)

#define SYSLOG_LEVEL 8

#define REBOOT_MAGIC1    0xfee1dead
#define REBOOT_MAGIC2    672274793
#define REBOOT_POWER_OFF 0x4321fedc

#endif
