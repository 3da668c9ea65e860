#ifndef BOARDRUN_ABI_H
#define BOARDRUN_ABI_H

/* The board's user ABI, as a program of its own sees it: 32-bit big-endian MIPS, o32 calling
 * convention, Linux 2.6.32. The numbers below are the board's, not a host's: MIPS has its own
 * errno values, signal numbers, open flags, socket types and mmap flags. */

#include <stddef.h>
#include <stdint.h>

/* System call numbers: o32 numbers start at 4000. */
#define NR(n)              (4000 + (n))
#define SYS_exit           NR(1)
#define SYS_fork           NR(2)
#define SYS_read           NR(3)
#define SYS_write          NR(4)
#define SYS_open           NR(5)
#define SYS_close          NR(6)
#define SYS_waitpid        NR(7)
#define SYS_unlink         NR(10)
#define SYS_chdir          NR(12)
#define SYS_mknod          NR(14)
#define SYS_lseek          NR(19)
#define SYS_mount          NR(21)
#define SYS_kill           NR(37)
#define SYS_mkdir          NR(39)
#define SYS_rmdir          NR(40)
#define SYS_dup            NR(41)
#define SYS_ioctl          NR(54)
#define SYS_umask          NR(60)
#define SYS_chroot         NR(61)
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
#define SYS_recvmsg        NR(177)
#define SYS_sendmsg        NR(179)
#define SYS_socketpair     NR(184)
#define SYS_poll           NR(188)
#define SYS_prctl          NR(192)
#define SYS_sched_yield    NR(162)
#define SYS_rt_sigaction   NR(194)
#define SYS_rt_sigprocmask NR(195)
#define SYS_stat64         NR(213)
#define SYS_lstat64        NR(214)
#define SYS_getdents64     NR(219)
#define SYS_exit_group     NR(246)

/* Error numbers (positive); MIPS numbers its errors above ERANGE differently from most. */
#define EPERM          1
#define ENOENT         2
#define ESRCH          3
#define EINTR          4
#define EIO            5
#define ENXIO          6
#define E2BIG          7
#define ENOEXEC        8
#define EBADF          9
#define ECHILD         10
#define EAGAIN         11
#define ENOMEM         12
#define EACCES         13
#define EFAULT         14
#define ENOTBLK        15
#define EBUSY          16
#define EEXIST         17
#define EXDEV          18
#define ENODEV         19
#define ENOTDIR        20
#define EISDIR         21
#define EINVAL         22
#define ENFILE         23
#define EMFILE         24
#define ENOTTY         25
#define ETXTBSY        26
#define EFBIG          27
#define ENOSPC         28
#define ESPIPE         29
#define EROFS          30
#define EMLINK         31
#define EPIPE          32
#define EDOM           33
#define ERANGE         34
#define EDEADLK        45
#define ENAMETOOLONG   78
#define EOVERFLOW      79
#define ENOSYS         89
#define ELOOP          90
#define ENOTEMPTY      93
#define EOPNOTSUPP     122
#define ETIMEDOUT      145
#define ERESTARTSYS    512
#define ERESTARTNOINTR 513
#define ERESTARTNOHAND 514
#define ENOIOCTLCMD    515

/* Signals. */
#define SIGHUP  1
#define SIGKILL 9
#define SIGTERM 15
#define SIGUSR1 16
#define SIGCHLD 18
#define SIGSTOP 23
#define NSIG    128 /* signals 1..127 */

#define SIG_DFL    0u
#define SIG_IGN    1u
#define SA_RESTART 0x10000000u

/* The kernel's struct sigaction on MIPS: the flags come first. */
struct board_sigaction {
    uint32_t flags;
    uint32_t handler;
    uint32_t mask[4];
};

#define SIG_BLOCK   1
#define SIG_SETMASK 3

/* Open flags. */
#define O_RDONLY   0x0000
#define O_WRONLY   0x0001
#define O_RDWR     0x0002
#define O_ACCMODE  0x0003
#define O_APPEND   0x0008
#define O_SYNC     0x0010
#define O_NONBLOCK 0x0080
#define O_CREAT    0x0100
#define O_TRUNC    0x0200
#define O_EXCL     0x0400
#define O_NOCTTY   0x0800

/* File types and permission bits. */
#define S_IFMT  0170000
#define S_IFDIR 0040000
#define S_IFCHR 0020000
#define S_IFREG 0100000
#define S_IFLNK 0120000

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
    uint32_t times[6];
    uint32_t blksize;
    uint32_t pad2;
    int64_t blocks;
};

/* A device number as stat gives it and mknod takes it: 12 bits of major, 20 of minor. */
#define DEV_MAJOR(d)     (((d) >> 8) & 0xfff)
#define DEV_MINOR(d)     (((d)&0xff) | (((d) >> 12) & 0xfff00))
#define DEV_MAKE(ma, mi) ((((mi)&0xff) | ((ma) << 8) | (((mi) & ~0xffu) << 12)))

struct board_dirent64 {
    uint64_t ino;
    int64_t off;
    uint16_t reclen;
    uint8_t type;
    char name[];
};

/* poll */
struct board_pollfd {
    int32_t fd;
    int16_t events;
    int16_t revents;
};
#define POLLIN     0x0001
#define POLLPRI    0x0002
#define POLLOUT    0x0004
#define POLLERR    0x0008
#define POLLHUP    0x0010
#define POLLNVAL   0x0020
#define POLLRDNORM 0x0040
#define POLLRDBAND 0x0080
#define POLLWRNORM POLLOUT
#define POLLWRBAND 0x0100
#define POLLMSG    0x0400
#define POLLREMOVE 0x1000
#define POLLRDHUP  0x2000

/* ioctl: MIPS encodes the direction in the top three bits and the size in thirteen. */
#define IOC_NONE    1u
#define IOC_READ    2u
#define IOC_WRITE   4u
#define IOC_DIR(c)  (((c) >> 29) & 7u)
#define IOC_TYPE(c) (((c) >> 8) & 0xffu)
#define IOC_NR(c)   ((c)&0xffu)
#define IOC_SIZE(c) (((c) >> 16) & 0x1fffu)
#define FIOCLEX     0x6601
#define FIONCLEX    0x6602
#define FIOASYNC    0x667d
#define FIONBIO     0x667e
#define FIOQSIZE    0x667f
#define FIONREAD    0x467f
#define TCGETS      0x540d
#define TCSETS      0x540e
#define OPOST       0x0001

/* mmap */
#define PROT_NONE     0
#define PROT_READ     1
#define PROT_WRITE    2
#define MAP_SHARED    0x001
#define MAP_PRIVATE   0x002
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

/* Processes */
#define CLONE_PARENT 0x00008000
#define WNOHANG      1
#define PR_SET_NAME  15
#define PF_KTHREAD   0x00200000u

/* syslog(2) actions */
#define SYSLOG_READ        2
#define SYSLOG_READ_ALL    3
#define SYSLOG_READ_CLEAR  4
#define SYSLOG_CLEAR       5
#define SYSLOG_LEVEL       8
#define SYSLOG_SIZE_UNREAD 9

#define REBOOT_MAGIC1    0xfee1dead
#define REBOOT_MAGIC2    672274793
#define REBOOT_POWER_OFF 0x4321fedc

#endif
