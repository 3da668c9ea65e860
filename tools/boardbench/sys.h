#ifndef BOARDBENCH_SYS_H
#define BOARDBENCH_SYS_H

/* The system calls of the board's benchmark /init (MIPS o32, numbers from 4000), each giving a
 * result >= 0 or minus the error number, the memory functions the compiler may call, and the
 * console's output. */

typedef __SIZE_TYPE__ size_t;
typedef unsigned long long u64;

#define NR(n)             (4000 + (n))
#define SYS_exit          NR(1)
#define SYS_fork          NR(2)
#define SYS_read          NR(3)
#define SYS_write         NR(4)
#define SYS_open          NR(5)
#define SYS_close         NR(6)
#define SYS_waitpid       NR(7)
#define SYS_mknod         NR(14)
#define SYS_mount         NR(21)
#define SYS_mkdir         NR(39)
#define SYS_reboot        NR(88)
#define SYS_init_module   NR(128)
#define SYS_poll          NR(188)
#define SYS_clock_gettime NR(263)

/* The board's numbers. */
#define O_RDONLY   0
#define O_WRONLY   1
#define O_RDWR     2
#define O_NONBLOCK 0x80
#define S_IFCHR    0020000
#define POLLIN     0x1
#define EAGAIN     11
#define CLOCK_MONO 1

struct pollfd {
    int fd;
    short events;
    short revents;
};

long sys_call(long nr, long a1, long a2, long a3, long a4, long a5);
/* pipe returns its two descriptors in two registers. */
long sys_pipe(int fds[2]);

#define CALL1(n, a)             sys_call((n), (long)(a), 0, 0, 0, 0)
#define CALL2(n, a, b)          sys_call((n), (long)(a), (long)(b), 0, 0, 0)
#define CALL3(n, a, b, c)       sys_call((n), (long)(a), (long)(b), (long)(c), 0, 0)
#define CALL5(n, a, b, c, d, e) sys_call((n), (long)(a), (long)(b), (long)(c), (long)(d), (long)(e))

void *memcpy(void *dst, const void *src, size_t n);
void *memset(void *dst, int c, size_t n);
size_t strlen(const char *s);

/* Nanoseconds of the monotonic clock; intervals are taken as unsigned long (a few seconds). */
u64 now_ns(void);

/* To the console (descriptor 1, which the kernel opened on /dev/console for /init). */
void put(const char *s);
void put_u(unsigned long n);
/* hundredths as "I.FF". */
void put_hundredths(unsigned long hundredths);

#endif
