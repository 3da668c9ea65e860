#ifndef TOLM_MSG_CHANNEL_H
#define TOLM_MSG_CHANNEL_H

/*
 * The message channel, minor 0: messages from kernel code queued as frames for the one file that
 * holds the read side, and a write side that is tested for room but stores nothing. The driver's
 * C part owns the channel's record and the file operations; it hands each operation here the
 * record's parts as handles. Valid C and C++.
 */

#include "tolm_kapi.h"
#include "mrfifo.h"
#include "tolm_ioctl.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Each side's FIFO: 256 bytes with a slot per message, which leaves the frame data that board
 * programs are promised.
 */
#define MSG_FIFO_SIZE   256
#define MSG_FIFO_FRAMES TOLM_MSG_SLOTS
TOLM_STATIC_ASSERT(MSG_FIFO_SIZE - MF_HEADER_SIZE - MSG_FIFO_FRAMES * MF_FRAME_SIZE ==
                       TOLM_MSG_MAX_BYTES,
                   "the FIFO holds the message limit");
/* The data dumps under FILE_IO show at most this many bytes of a read or write. */
#define MSG_DUMP_BYTES 25

/* The channel's record as the operations see it; sema guards the FIFO pointers and contents. */
struct msg_channel_view {
    /* What a file bound to the channel carries as its private data. */
    const void *record;
    struct tolm_k_sema *sema;
    struct mf_fifo **fifo_from_user;
    struct mf_fifo **fifo_to_user;
    struct tolm_k_waitq *read_wq;
    struct tolm_k_waitq *write_wq;
};

/*
 * The side rules of an open, with sema held: each side that the open flags request must be free;
 * then each gets its FIFO, the read side first. 0, or -EPERM when a side is taken or its FIFO
 * cannot be made (what this open made is freed again).
 */
int msg_admit(const struct msg_channel_view *ch, unsigned int flags);
/* With sema held: frees the FIFO of each side the file's flags request. */
void msg_teardown(const struct msg_channel_view *ch, unsigned int flags);

/*
 * The file operations; ch is null for a file that carries no record. pos is the file position,
 * tested for presence only.
 */
tolm_ssize_t msg_read(const struct msg_channel_view *ch, struct tolm_k_file *file, void *buf,
                      tolm_size_t count, const void *pos);
tolm_ssize_t msg_write(const struct msg_channel_view *ch, struct tolm_k_file *file, const void *buf,
                       tolm_size_t count, const void *pos);
unsigned int msg_poll(const struct msg_channel_view *ch, struct tolm_k_file *file,
                      struct tolm_k_poll_table *wait);

/* Queues one message for the reader, or drops it; wakes the readers either way. May sleep. */
void msg_send(const struct msg_channel_view *ch, const void *data, int length);

/* The FIFO copy routines of the read and write sides (mf_copy_fct), with user memory. */
unsigned long tolm_copy_to_user(void *dst, const void *src, unsigned long count);
unsigned long tolm_copy_from_user(void *dst, const void *src, unsigned long count);

#ifdef __cplusplus
}
#endif

#endif
