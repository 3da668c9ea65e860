#ifndef TOLM_H
#define TOLM_H

/*
 * tolm: messages and events from kernel code to user processes through the character device
 * "tolm" (minor 0 messages, minor 1 events, minor 2 control), and the functions it exports to the
 * board's other kernel code. C, for the driver's C part and the board's C drivers: the records
 * hold kernel objects, so the driver's C++ part never includes this header.
 */

#include <linux/types.h>
#include <linux/semaphore.h>
#include <linux/wait.h>
#include <linux/timer.h>

#include "tolm_ioctl.h"

#define TOLM_NAME          TOLM_DEVICE_NAME
#define TOLM_VERSION_MAJOR 2
#define TOLM_VERSION_MINOR 0
#define TOLM_VERSION_BUILD 14092009

struct mf_fifo;

/*
 * What each channel record begins with: the number of files open on it and sema, which guards the
 * record. A file bound to a channel carries its record as private data from its open to its
 * release.
 */
struct tolm_channel {
    u32 open_count;
    struct semaphore sema;
};

struct tolm_msg_channel {
    struct tolm_channel common;
    /* Each FIFO exists while a file holds its side: writing, reading. */
    struct mf_fifo *fifo_from_user;
    struct mf_fifo *fifo_to_user;
    wait_queue_head_t read_wq;
    wait_queue_head_t write_wq;
};

struct tolm_event_channel {
    /* The channel admits one file at a time. */
    struct tolm_channel common;
    /* Statistics polling runs exactly while poll_timer.function is set. */
    struct timer_list poll_timer;
    struct netstat_poll_request poll_request;
    wait_queue_head_t read_wq;
    wait_queue_head_t write_wq;
};

struct tolm_ctl_channel {
    /* Its sema also serialises every control command on every minor. */
    struct tolm_channel common;
};

struct tolm_state {
    struct tolm_msg_channel msg_channel;
    struct tolm_event_channel event_channel;
    struct tolm_ctl_channel ctl_channel;
};

/* Zero at load; its locks and wait queues are set up before the device is registered. */
extern struct tolm_state tolm_global;

/*
 * Exported, GPL only. Both take a semaphore and may sleep: process context only, no spinlock held.
 * tolm_snd_message queues one message for the reader of minor 0; tolm_vinetic_int_dtmf_ind reports
 * one DTMF digit (its low eight bits) to minor 1.
 */
void tolm_snd_message(const void *data, int length);
void tolm_vinetic_int_dtmf_ind(int digit);

#endif
