#ifndef TOLM_KAPI_H
#define TOLM_KAPI_H

/*
 * The kernel as the driver's C++ part sees it: fixed-width types, the board's numbers, kernel
 * objects by opaque pointer and one function per kernel service, with no kernel header behind
 * them. Valid C and C++. The functions are the driver's C part (tolm_kapi_*.c), which alone knows
 * the kernel's structures; an object's handle is the object's own address, so the C part passes
 * &record->sema where a struct tolm_k_sema * is asked for (tolm_khandle.h).
 */

#include "tolm_ioctl.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef signed char tolm_s8;
typedef unsigned char tolm_u8;
typedef short tolm_s16;
typedef unsigned short tolm_u16;
typedef int tolm_s32;
typedef unsigned int tolm_u32;
typedef long long tolm_s64;
typedef unsigned long long tolm_u64;
typedef __SIZE_TYPE__ tolm_size_t;
typedef __PTRDIFF_TYPE__ tolm_ssize_t;
typedef __builtin_va_list tolm_va_list;

#ifdef __cplusplus
#define TOLM_STATIC_ASSERT(cond, what) static_assert(cond, what)
#else
#define TOLM_STATIC_ASSERT(cond, what) _Static_assert(cond, what)
#endif

/* Kernel objects: struct file, struct semaphore, wait_queue_head_t, poll_table, timer_list. */
struct tolm_k_file;
struct tolm_k_sema;
struct tolm_k_waitq;
struct tolm_k_poll_table;
struct tolm_k_timer;

/* Network objects: struct net (a namespace), struct net_device, struct net_device_stats. */
struct tolm_k_net;
struct tolm_k_netdev;
struct tolm_k_net_stats;

/* The board's numbers, checked against the kernel's own by tolm_kapi_numbers.c. */
#define TOLM_K_EPERM       1
#define TOLM_K_EIO         5
#define TOLM_K_EAGAIN      11
#define TOLM_K_ENOMEM      12
#define TOLM_K_EFAULT      14
#define TOLM_K_EBUSY       16
#define TOLM_K_ENODEV      19
#define TOLM_K_EINVAL      22
#define TOLM_K_ENOTTY      25
#define TOLM_K_ERESTARTSYS 512

#define TOLM_K_O_ACCMODE  0x3u
#define TOLM_K_O_NONBLOCK 0x80u

#define TOLM_K_POLLIN     0x1u
#define TOLM_K_POLLOUT    0x4u
#define TOLM_K_POLLRDNORM 0x40u
#define TOLM_K_POLLWRNORM 0x4u

#define TOLM_K_VERIFY_READ  0
#define TOLM_K_VERIFY_WRITE 1

#define TOLM_K_GFP_ATOMIC 0x20u
#define TOLM_K_GFP_KERNEL 0xd0u

#define TOLM_K_HZ 100

/* The kernel's struct timeval and struct timespec, field for field. */
struct tolm_k_timeval {
    long tv_sec;
    long tv_usec;
};

struct tolm_k_timespec {
    long tv_sec;
    long tv_nsec;
};

/* The kernel log and text formatting, with the kernel's conversions (%p without "0x"). */
int tolm_k_printk(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
int tolm_k_vsnprintf(char *buf, tolm_size_t size, const char *fmt, tolm_va_list args);
int tolm_k_snprintf(char *buf, tolm_size_t size, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

/* Memory and strings. */
void *tolm_k_memcpy(void *dst, const void *src, tolm_size_t n);
void *tolm_k_memset(void *dst, int c, tolm_size_t n);
tolm_size_t tolm_k_strlen(const char *s);
int tolm_k_strcmp(const char *a, const char *b);
tolm_size_t tolm_k_strlcpy(char *dst, const char *src, tolm_size_t size);
tolm_size_t tolm_k_strlcat(char *dst, const char *src, tolm_size_t size);

/* Atomic operations on a 32-bit word of a record (the kernel's atomic_t is one such word). */
void tolm_k_atomic_add(int i, tolm_s32 *counter);
void tolm_k_atomic_sub(int i, tolm_s32 *counter);
/* The kernel's atomic_read is a plain load of the word (volatile, so it is made each time); inline,
 * as there, since every frame operation and poll reads both counters. */
static inline int tolm_k_atomic_read(const tolm_s32 *counter)
{
    return *(const volatile tolm_s32 *)counter;
}

/* Local interrupts of the one CPU. */
unsigned long tolm_k_local_irq_save(void);
void tolm_k_local_irq_restore(unsigned long flags);

/* Clocks: the wall clock, the monotonic clock and the tick counter at TOLM_K_HZ. */
void tolm_k_do_gettimeofday(struct tolm_k_timeval *tv);
void tolm_k_ktime_get_ts(struct tolm_k_timespec *ts);
unsigned long tolm_k_jiffies(void);
unsigned long tolm_k_msecs_to_jiffies(unsigned int msecs);

/* The kernel heap; gfp is TOLM_K_GFP_KERNEL (may sleep) or TOLM_K_GFP_ATOMIC. */
void *tolm_k_kmalloc(tolm_size_t size, unsigned int gfp);
void tolm_k_kfree(const void *block);

/* User memory: each copy returns the number of bytes it could not copy. */
int tolm_k_access_ok(int type, const void *addr, unsigned long size);
unsigned long tolm_k_copy_to_user(void *to, const void *from, unsigned long n);
unsigned long tolm_k_copy_from_user(void *to, const void *from, unsigned long n);
unsigned long tolm_k_clear_user(void *to, unsigned long n);

/* Semaphores: down sleeps through signals, down_interruptible returns non-zero on one. */
void tolm_k_down(struct tolm_k_sema *sem);
int tolm_k_down_interruptible(struct tolm_k_sema *sem);
void tolm_k_up(struct tolm_k_sema *sem);

/* Wait queues, sleeping and the current task's signals. */
void tolm_k_init_waitqueue_head(struct tolm_k_waitq *q);
void tolm_k_wake_up(struct tolm_k_waitq *q);
void tolm_k_wake_up_interruptible(struct tolm_k_waitq *q);
void tolm_k_interruptible_sleep_on(struct tolm_k_waitq *q);
int tolm_k_signal_pending(void);
void tolm_k_poll_wait(struct tolm_k_file *file, struct tolm_k_waitq *q,
                      struct tolm_k_poll_table *wait);

/* Open files. */
void *tolm_k_file_private(const struct tolm_k_file *file);
unsigned int tolm_k_file_flags(const struct tolm_k_file *file);

/* The driver module's own use count. */
void tolm_k_module_get(void);
void tolm_k_module_put(void);

/* Kernel timers: fn(data) runs in timer context once expires (in jiffies) has come. */
void tolm_k_setup_timer(struct tolm_k_timer *timer, void (*fn)(unsigned long), unsigned long data);
int tolm_k_mod_timer(struct tolm_k_timer *timer, unsigned long expires);
int tolm_k_del_timer(struct tolm_k_timer *timer);
int tolm_k_timer_pending(const struct tolm_k_timer *timer);
/* Sets the expiry, then add_timer: for a timer that is not pending. */
void tolm_k_add_timer(struct tolm_k_timer *timer, unsigned long expires);
/* Whether the timer's function field is set; and every byte of the timer set to zero. */
int tolm_k_timer_has_function(const struct tolm_k_timer *timer);
void tolm_k_timer_clear(struct tolm_k_timer *timer);

/*
 * Network namespaces and devices. The namespaces in the kernel's list, the initial one first, NULL
 * after the last; a device by name (zero-terminated, compared over at most 16 bytes) with a
 * reference that tolm_k_dev_put drops; its statistics record as dev_get_stats gives it, NULL when
 * it gives none.
 */
struct tolm_k_net *tolm_k_net_first(void);
struct tolm_k_net *tolm_k_net_next(struct tolm_k_net *net);
struct tolm_k_netdev *tolm_k_dev_get_by_name(struct tolm_k_net *net, const char *name);
void tolm_k_dev_put(struct tolm_k_netdev *dev);
const char *tolm_k_netdev_name(const struct tolm_k_netdev *dev);
struct tolm_k_net_stats *tolm_k_dev_get_stats(struct tolm_k_netdev *dev);

/*
 * The counters of a statistics record in the order of TOLM_NETINFO_COUNTER_LIST (tolm_ioctl.h),
 * each cut to 32 bits; or all set to 0.
 */
void tolm_k_net_stats_read(const struct tolm_k_net_stats *stats,
                           tolm_u32 counters[TOLM_NETINFO_COUNTERS]);
void tolm_k_net_stats_clear(struct tolm_k_net_stats *stats);

/* A device's transmit queues, and the zeroing of one's tx_bytes, tx_packets and tx_dropped. */
unsigned int tolm_k_netdev_num_tx_queues(const struct tolm_k_netdev *dev);
void tolm_k_netdev_tx_queue_clear(struct tolm_k_netdev *dev, unsigned int index);

#ifdef __cplusplus
}
#endif

#endif
