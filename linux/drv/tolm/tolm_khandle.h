/*
 * Gives each kernel type the driver passes around a struct type of its own, so mixing up two kinds
 * of handle is a type mismatch for the compiler while the conversion costs nothing at run time. C
 * code wraps an object with a _handle function before passing it on, and the receiving wrapper
 * unwraps it with the matching _of function. No reference or lock is taken on the way, so a handle
 * is good just as long as the object behind it.
 */
#ifndef TOLM_KHANDLE_H
#define TOLM_KHANDLE_H

/*
 * The C part's side of the handles in tolm_kapi.h: a handle is the kernel object's own address,
 * converted here in both directions and nowhere else. C only.
 */

#include <linux/fs.h>
#include <linux/netdevice.h>
#include <linux/poll.h>
#include <linux/semaphore.h>
#include <linux/timer.h>
#include <linux/wait.h>
#include <net/net_namespace.h>

#include "tolm_kapi.h"

static inline struct tolm_k_file *tolm_k_file_handle(struct file *object)
{
    return (struct tolm_k_file *)object;
}

/* Accepts a non-const handle; code that merely reads, such as tolm_k_file_private, casts to the
   const kernel type itself. */
static inline struct file *tolm_k_file_of(struct tolm_k_file *handle)
{
    return (struct file *)handle;
}

static inline struct tolm_k_sema *tolm_k_sema_handle(struct semaphore *object)
{
    return (struct tolm_k_sema *)object;
}

static inline struct semaphore *tolm_k_sema_of(struct tolm_k_sema *handle)
{
    return (struct semaphore *)handle;
}

static inline struct tolm_k_waitq *tolm_k_waitq_handle(wait_queue_head_t *object)
{
    return (struct tolm_k_waitq *)object;
}

static inline wait_queue_head_t *tolm_k_waitq_of(struct tolm_k_waitq *handle)
{
    return (wait_queue_head_t *)handle;
}

static inline struct tolm_k_poll_table *tolm_k_poll_table_handle(poll_table *object)
{
    return (struct tolm_k_poll_table *)object;
}

static inline poll_table *tolm_k_poll_table_of(struct tolm_k_poll_table *handle)
{
    return (poll_table *)handle;
}

static inline struct tolm_k_timer *tolm_k_timer_handle(struct timer_list *object)
{
    return (struct tolm_k_timer *)object;
}

static inline struct timer_list *tolm_k_timer_of(struct tolm_k_timer *handle)
{
    return (struct timer_list *)handle;
}

static inline struct tolm_k_net *tolm_k_net_handle(struct net *object)
{
    return (struct tolm_k_net *)object;
}

static inline struct net *tolm_k_net_of(struct tolm_k_net *handle)
{
    return (struct net *)handle;
}

/* Null passes through unchanged, so tolm_k_dev_get_by_name gives a null handle for an unknown
   name. */
static inline struct tolm_k_netdev *tolm_k_netdev_handle(struct net_device *object)
{
    return (struct tolm_k_netdev *)object;
}

static inline struct net_device *tolm_k_netdev_of(struct tolm_k_netdev *handle)
{
    return (struct net_device *)handle;
}

/* Takes a non-const record, which is why tolm_k_dev_get_stats casts the result of dev_get_stats
   first. */
static inline struct tolm_k_net_stats *tolm_k_net_stats_handle(struct net_device_stats *object)
{
    return (struct tolm_k_net_stats *)object;
}

static inline struct net_device_stats *tolm_k_net_stats_of(struct tolm_k_net_stats *handle)
{
    return (struct net_device_stats *)handle;
}

/*
 * The same conversions as constant expressions, for handles in a static table. The conditional
 * makes the compiler check the object's type.
 */
#define TOLM_K_SEMA_HANDLE(object)  ((struct tolm_k_sema *)(1 ? (object) : (struct semaphore *)0))
/* The null arm is never chosen; it is there for its type, so a pointer to another object type
   draws a diagnostic that a bare cast would suppress. */
#define TOLM_K_WAITQ_HANDLE(object) ((struct tolm_k_waitq *)(1 ? (object) : (wait_queue_head_t *)0))

#endif
