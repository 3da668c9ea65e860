#include "tolm_kapi.h"
#include "trace.h"
#include "mrfifo.h"
#include "msg_channel.h"

#define MSG_S32_MAX 2147483647u

/*
 * Bytes that the read's copies into user memory left uncopied: the FIFO does not look at a copy's
 * result, so its copy routine keeps the count. Only a read uses the routine, with sema held from
 * before the first copy to after the count is looked at.
 */
static unsigned long msg_copy_missed;

static int msg_wants_read(unsigned int flags)
{
    unsigned int mode = flags & TOLM_K_O_ACCMODE;

    return mode == 0 || mode == 2;
}

static int msg_wants_write(unsigned int flags)
{
    unsigned int mode = flags & TOLM_K_O_ACCMODE;

    return mode == 1 || mode == 2;
}

/* A count as the FIFO takes it; the kernel refuses larger ones before the driver sees them. */
static tolm_s32 msg_count(tolm_size_t count)
{
    return count > MSG_S32_MAX ? (tolm_s32)MSG_S32_MAX : (tolm_s32)count;
}

unsigned long tolm_copy_to_user(void *dst, const void *src, unsigned long count)
{
    unsigned long missed = count;

    if (tolm_k_access_ok(TOLM_K_VERIFY_WRITE, dst, count))
        missed = tolm_k_copy_to_user(dst, src, count);
    msg_copy_missed += missed;
    return missed;
}

unsigned long tolm_copy_from_user(void *dst, const void *src, unsigned long count)
{
    if (!tolm_k_access_ok(TOLM_K_VERIFY_READ, src, count))
        return count;
    return tolm_k_copy_from_user(dst, src, count);
}

static struct mf_fifo *msg_fifo_make(void)
{
    void *block = tolm_k_kmalloc(MSG_FIFO_SIZE, TOLM_K_GFP_KERNEL);

    /* mf_init reports a missing block. */
    return mf_init(block, MSG_FIFO_SIZE, MSG_FIFO_FRAMES);
}

static void msg_fifo_free(struct mf_fifo **side)
{
    tolm_k_kfree(*side);
    *side = nullptr;
}

int msg_admit(const struct msg_channel_view *ch, unsigned int flags)
{
    int reads = msg_wants_read(flags), writes = msg_wants_write(flags);

    /* Both sides are tested before anything is made, so that a refused open changes nothing. */
    if (reads && *ch->fifo_to_user) {
        TRACE(TRACE_CRIT, "%s() failed. Is already oppened for read\n", "tolm_open_mrfifo");
        return -TOLM_K_EPERM;
    }
    if (writes && *ch->fifo_from_user) {
        TRACE(TRACE_CRIT, "%s() failed. Is already oppened for write\n", "tolm_open_mrfifo");
        return -TOLM_K_EPERM;
    }
    if (reads && !(*ch->fifo_to_user = msg_fifo_make()))
        return -TOLM_K_EPERM;
    if (writes && !(*ch->fifo_from_user = msg_fifo_make())) {
        if (reads)
            msg_fifo_free(ch->fifo_to_user);
        return -TOLM_K_EPERM;
    }
    /* Nobody waits on the queue of a side that was free. */
    if (reads)
        tolm_k_init_waitqueue_head(ch->read_wq);
    if (writes)
        tolm_k_init_waitqueue_head(ch->write_wq);
    return 0;
}

void msg_teardown(const struct msg_channel_view *ch, unsigned int flags)
{
    /* Frames still queued for the reader go with its FIFO. */
    if (msg_wants_read(flags) && *ch->fifo_to_user)
        msg_fifo_free(ch->fifo_to_user);
    if (msg_wants_write(flags) && *ch->fifo_from_user)
        msg_fifo_free(ch->fifo_from_user);
}

/* The first bytes of what a read or write moved, copied back from user memory for the log. */
static void msg_dump(struct tolm_k_file *file, const char *direction, const void *user,
                     tolm_s32 length)
{
    char label[32];
    tolm_u8 bytes[MSG_DUMP_BYTES];
    tolm_s32 m = length < MSG_DUMP_BYTES ? length : MSG_DUMP_BYTES;

    tolm_k_memset(bytes, 0, sizeof(bytes));
    tolm_k_snprintf(label, sizeof(label), "%p:%s", static_cast<void *>(file), direction);
    /* What could not be copied shows as zeros; the dump is only a view. */
    tolm_k_copy_from_user(bytes, user, (unsigned long)m);
    TRACEMEM(label, bytes, m);
}

/*
 * The one wait of a read or a write: sema is given back before the sleep, which is safe on the
 * board's one CPU without kernel preemption, where nothing runs between the two. 0 with sema held
 * again, else the operation's result with sema given back.
 */
static tolm_ssize_t msg_wait(const struct msg_channel_view *ch, struct tolm_k_file *file,
                             struct tolm_k_waitq *q)
{
    tolm_k_up(ch->sema);
    if (tolm_k_file_flags(file) & TOLM_K_O_NONBLOCK)
        return -TOLM_K_EAGAIN;
    tolm_k_interruptible_sleep_on(q);
    if (tolm_k_signal_pending())
        return -TOLM_K_EAGAIN;
    if (tolm_k_down_interruptible(ch->sema))
        return -TOLM_K_ERESTARTSYS;
    if (tolm_k_file_private(file) != ch->record) {
        tolm_k_up(ch->sema);
        return -TOLM_K_ERESTARTSYS;
    }
    return 0;
}

tolm_ssize_t msg_read(const struct msg_channel_view *ch, struct tolm_k_file *file, void *buf,
                      tolm_size_t count, const void *pos)
{
    struct mf_fifo *fifo;
    tolm_ssize_t r;
    tolm_s32 n;

    if (!buf || !file || !pos) {
        TRACE(TRACE_CRIT, "%p:%s() failed. Invalid argument\n", static_cast<void *>(file),
              "tolm_read_0");
        return -TOLM_K_EINVAL;
    }
    ASSERT(ch && *ch->fifo_to_user);
    if (!ch || !*ch->fifo_to_user)
        return -TOLM_K_EINVAL;
    if (tolm_k_down_interruptible(ch->sema))
        return -TOLM_K_ERESTARTSYS;

    /* One wait: a wake-up that brought no frame ends in the frame read's refusal below. */
    if (mf_frames_count(*ch->fifo_to_user) <= 0) {
        r = msg_wait(ch, file, ch->read_wq);
        if (r)
            return r;
    }
    fifo = *ch->fifo_to_user;
    msg_copy_missed = 0;
    n = mf_read_frame_fct(fifo, buf, msg_count(count), tolm_copy_to_user);
    if (n <= 0) {
        TRACE(TRACE_CRIT, "%p:%s() failed.", static_cast<void *>(file), "tolm_read_0");
        r = -TOLM_K_EIO;
        goto out;
    }
    /* The frame is gone from the FIFO, but the reader did not get it: not a success. */
    if (msg_copy_missed) {
        r = -TOLM_K_EFAULT;
        goto out;
    }
    if (debug_level & TRACE_FILE_IO)
        msg_dump(file, "read", buf, n);
    r = n;
out:
    tolm_k_up(ch->sema);
    return r;
}

tolm_ssize_t msg_write(const struct msg_channel_view *ch, struct tolm_k_file *file, const void *buf,
                       tolm_size_t count, const void *pos)
{
    tolm_s32 length = msg_count(count);
    tolm_ssize_t r;

    if (!buf || !file || !pos) {
        TRACE(TRACE_CRIT, "%p:%s() failed. Invalid argument", static_cast<void *>(file),
              "tolm_write_0");
        return -TOLM_K_EINVAL;
    }
    ASSERT(ch && *ch->fifo_from_user);
    if (!ch || !*ch->fifo_from_user)
        return -TOLM_K_EINVAL;
    if (tolm_k_down_interruptible(ch->sema))
        return -TOLM_K_ERESTARTSYS;

    /* Unlike the read, room is tested again after every wake-up. */
    while (!mf_enought_frame_space(*ch->fifo_from_user, length)) {
        r = msg_wait(ch, file, ch->write_wq);
        if (r)
            return r;
    }
    if (debug_level & TRACE_FILE_IO)
        msg_dump(file, "write", buf, length);
    TRACE(TRACE_CRIT, "%p:%s() call ignored (not implemented)\n", static_cast<void *>(file),
          "tolm_write_0");
    tolm_k_up(ch->sema);
    return 0;
}

unsigned int msg_poll(const struct msg_channel_view *ch, struct tolm_k_file *file,
                      struct tolm_k_poll_table *wait)
{
    unsigned int flags = tolm_k_file_flags(file), mask = 0;
    struct mf_fifo *fifo;

    /*
     * No lock: the FIFO pointers and counters are read as they stand. A FIFO of the other side may
     * be another file's, but on the board's one CPU without preemption its release cannot run
     * between the reading of the pointer and of the counters.
     */
    if (msg_wants_read(flags))
        tolm_k_poll_wait(file, ch->read_wq, wait);
    if (msg_wants_write(flags))
        tolm_k_poll_wait(file, ch->write_wq, wait);
    fifo = *ch->fifo_to_user;
    if (fifo && mf_frames_count(fifo) > 0)
        mask |= TOLM_K_POLLIN | TOLM_K_POLLRDNORM;
    fifo = *ch->fifo_from_user;
    if (fifo && mf_enought_frame_space(fifo, 16) == 1)
        mask |= TOLM_K_POLLOUT;
    return mask;
}

void msg_send(const struct msg_channel_view *ch, const void *data, int length)
{
    struct mf_fifo *fifo;

    /* Waits for a read that holds sema while it copies into user memory, whatever the signals. */
    tolm_k_down(ch->sema);
    fifo = *ch->fifo_to_user;
    if (fifo) {
        int room = mf_enought_frame_space(fifo, length);

        /* No slot or room: the message is dropped. A negative length passes, the write refuses it.
         */
        ASSERT(room == 1);
        if (room == 1)
            mf_write_frame_fct(fifo, data, length, nullptr);
    }
    tolm_k_up(ch->sema);
    /* Also when nothing was queued: a woken reader then ends its read in -EIO. */
    tolm_k_wake_up(ch->read_wq);
}
