#include "tolm_kapi.h"
#include "trace.h"
#include "mrfifo.h"

#define MF_S32_MAX 2147483647LL
#define MF_S32_MIN (-MF_S32_MAX - 1)

static unsigned char *mf_byte(struct mf_fifo *fifo, mf_ref ref)
{
    return reinterpret_cast<unsigned char *>(fifo) + ref;
}

static struct mf_frame *mf_entry(struct mf_fifo *fifo, tolm_s32 index)
{
    return reinterpret_cast<struct mf_frame *>(mf_byte(fifo, fifo->frame_table)) + index;
}

static int mf_in_data(const struct mf_fifo *fifo, mf_ref ref)
{
    return ref >= fifo->data_start && ref <= fifo->data_end;
}

static tolm_s32 mf_next_index(const struct mf_fifo *fifo, tolm_s32 index)
{
    return index + 1 >= fifo->max_frames ? 0 : index + 1;
}

static void mf_copy(mf_copy_fct copy, void *dst, const void *src, unsigned long count)
{
    if (copy)
        copy(dst, src, count);
    else if (count)
        /* The kernel's memcpy, called straight: a frame's copy is the FIFO's one real cost. An
         * empty frame may come with no data at all, which memcpy must not be given. */
        __builtin_memcpy(dst, src, count);
}

/*
 * Exact for every block the board can have. Where the difference leaves the 32-bit range (a frame
 * count so large that 8 bytes per entry pass 4 GiB) it is pinned to the range's end rather than
 * wrapped, so a frame table that does not fit always gives a negative capacity and no frame is
 * ever written over the header.
 */
static tolm_s32 mf_capacity(tolm_u32 total_size, tolm_s32 frames)
{
    long long capacity =
        (long long)(tolm_s32)total_size - MF_HEADER_SIZE - (long long)MF_FRAME_SIZE * frames;

    if (capacity < MF_S32_MIN)
        return (tolm_s32)MF_S32_MIN;
    if (capacity > MF_S32_MAX)
        return (tolm_s32)MF_S32_MAX;
    return (tolm_s32)capacity;
}

/* The entry checks of a read and a discard: they only report, the frame is taken all the same. */
static void mf_check_entry(const struct mf_fifo *fifo, const struct mf_frame *entry)
{
    ASSERT(entry->length != 0 && entry->data != 0);
    ASSERT(mf_in_data(fifo, entry->data));
}

tolm_u32 mf_calc_fifo_size(tolm_s32 frames, tolm_s32 frame_size)
{
    return MF_HEADER_SIZE + MF_FRAME_SIZE * (tolm_u32)frames +
           (tolm_u32)frames * (tolm_u32)frame_size;
}

struct mf_fifo *mf_init(void *block, tolm_u32 total_size, tolm_s32 frames)
{
    struct mf_fifo *fifo = static_cast<struct mf_fifo *>(block);

    /* The frame count alone is weighed against the size here, not the 8 bytes of each entry. */
    ASSERT(block && frames > 0 && (long long)frames + MF_HEADER_SIZE < (tolm_s32)total_size);
    if (!block || total_size < MF_HEADER_SIZE)
        return nullptr;

    fifo->total_size = total_size;
    fifo->max_frames = frames;
    fifo->frame_table = MF_HEADER_SIZE;
    fifo->write_index = 0;
    fifo->read_index = 0;
    fifo->data_start = MF_HEADER_SIZE + MF_FRAME_SIZE * (tolm_u32)frames;
    fifo->data_end = total_size - 1;
    fifo->data_capacity = mf_capacity(total_size, frames);
    fifo->frame_count = 0;
    fifo->byte_count = 0;
    fifo->write_pos = fifo->data_start;
    return fifo;
}

tolm_s32 mf_frames_count(const struct mf_fifo *fifo)
{
    ASSERT(fifo);
    if (!fifo)
        return 0;
    return tolm_k_atomic_read(&fifo->frame_count);
}

tolm_s32 mf_bytes_count(const struct mf_fifo *fifo)
{
    ASSERT(fifo);
    if (!fifo)
        return 0;
    return tolm_k_atomic_read(&fifo->byte_count);
}

int mf_enought_frame_space(const struct mf_fifo *fifo, tolm_s32 length)
{
    ASSERT(fifo);
    if (!fifo)
        return 0;
    /* Summed in 64 bits: a length near the largest 32-bit value never fits. */
    return tolm_k_atomic_read(&fifo->frame_count) < fifo->max_frames &&
           (long long)tolm_k_atomic_read(&fifo->byte_count) + length <= fifo->data_capacity;
}

int mf_enought_for_frames(const struct mf_fifo *fifo, tolm_s32 n)
{
    ASSERT(fifo);
    if (!fifo)
        return 0;
    return (long long)tolm_k_atomic_read(&fifo->frame_count) + n <= fifo->max_frames;
}

tolm_s32 mf_write_frame_fct(struct mf_fifo *fifo, const void *data, tolm_s32 length,
                            mf_copy_fct copy)
{
    const unsigned char *bytes = static_cast<const unsigned char *>(data);
    struct mf_frame *entry;
    long long tail;
    int has_slot, has_room;

    ASSERT(fifo && data);
    if (!fifo)
        return -1;

    has_slot = tolm_k_atomic_read(&fifo->frame_count) < fifo->max_frames;
    ASSERT(has_slot);
    if (!has_slot) {
        TRACE(TRACE_CRIT, "mf_write_frame() no free frame in fifo[%p]\n", (void *)fifo);
        return -1;
    }
    has_room = length >= 0 &&
               (long long)tolm_k_atomic_read(&fifo->byte_count) + length <= fifo->data_capacity;
    ASSERT(has_room);
    if (!has_room) {
        TRACE(TRACE_CRIT, "mf_write_frame() no free space in fifo[%p]. Required %d bytes\n",
              (void *)fifo, length);
        return -1;
    }

    /* Missing data is refused only where it would be copied; an empty frame needs none. */
    if (!data && length > 0)
        return -1;

    entry = mf_entry(fifo, fifo->write_index);
    entry->length = length;
    entry->data = fifo->write_pos;
    ASSERT(mf_in_data(fifo, fifo->write_pos));

    tail = (long long)fifo->data_end + 1 - fifo->write_pos;
    if (tail < length) {
        mf_copy(copy, mf_byte(fifo, fifo->write_pos), bytes, (unsigned long)tail);
        mf_copy(copy, mf_byte(fifo, fifo->data_start), bytes + tail,
                (unsigned long)(length - tail));
        fifo->write_pos = fifo->data_start + (mf_ref)(length - tail);
    } else {
        mf_copy(copy, mf_byte(fifo, fifo->write_pos), bytes, (unsigned long)length);
        fifo->write_pos += (mf_ref)length;
        if (fifo->write_pos > fifo->data_end)
            fifo->write_pos = fifo->data_start;
    }
    ASSERT(mf_in_data(fifo, fifo->write_pos));
    fifo->write_index = mf_next_index(fifo, fifo->write_index);

    /* Last, once the entry and the bytes are in place: a lockless reader of the counters never
     * sees a frame that is not there yet. */
    tolm_k_atomic_add(1, &fifo->frame_count);
    tolm_k_atomic_add(length, &fifo->byte_count);
    return length;
}

tolm_s32 mf_read_frame_fct(struct mf_fifo *fifo, void *buffer, tolm_s32 size, mf_copy_fct copy)
{
    unsigned char *out = static_cast<unsigned char *>(buffer);
    struct mf_frame *entry;
    tolm_s32 length;
    mf_ref data;
    int has_frame, fits;

    ASSERT(fifo && buffer);
    if (!fifo)
        return -1;

    has_frame = tolm_k_atomic_read(&fifo->frame_count) > 0;
    ASSERT(has_frame);
    if (!has_frame) {
        TRACE(TRACE_CRIT, "mf_read_frame() no frames in fifo [%p]\n", (void *)fifo);
        return -1;
    }

    entry = mf_entry(fifo, fifo->read_index);
    mf_check_entry(fifo, entry);
    length = entry->length;
    data = entry->data;
    fits = size >= length;
    ASSERT(fits);
    if (!fits) {
        TRACE(TRACE_CRIT, "mf_read_frame() no enought mem passed [%p]. Passed %d, required %d\n",
              (void *)fifo, size, length);
        return -1;
    }
    /* Without a buffer the frame stays, unless it is empty and nothing is copied. */
    if (!buffer && length > 0)
        return -1;

    /* A frame whose last byte is the data area's last byte is taken in two pieces as well, the
     * second of them empty. */
    if ((long long)data + length > fifo->data_end) {
        unsigned long first = fifo->data_end + 1 - data;

        mf_copy(copy, out, mf_byte(fifo, data), first);
        mf_copy(copy, out + first, mf_byte(fifo, fifo->data_start), (unsigned long)length - first);
    } else {
        mf_copy(copy, out, mf_byte(fifo, data), (unsigned long)length);
    }
    fifo->read_index = mf_next_index(fifo, fifo->read_index);

    /* Last, once the bytes are out: a lockless writer's room test never counts them free early. */
    tolm_k_atomic_sub(1, &fifo->frame_count);
    tolm_k_atomic_sub(length, &fifo->byte_count);
    return length;
}

tolm_s32 mf_dummyread_frame(struct mf_fifo *fifo)
{
    struct mf_frame *entry;
    tolm_s32 length;

    ASSERT(fifo);
    if (!fifo)
        return -1;
    if (tolm_k_atomic_read(&fifo->frame_count) <= 0)
        return -1;

    entry = mf_entry(fifo, fifo->read_index);
    mf_check_entry(fifo, entry);
    length = entry->length;
    fifo->read_index = mf_next_index(fifo, fifo->read_index);

    tolm_k_atomic_sub(length, &fifo->byte_count);
    tolm_k_atomic_sub(1, &fifo->frame_count);
    return length;
}

/*
 * The staging buffer is what bounds a movable frame; with it the frame is a little over the
 * kernel's 1024-byte frame warning, well within the board's 8 KiB kernel stack.
 */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wframe-larger-than="
tolm_s32 mf_move_add(struct mf_fifo *dst, struct mf_fifo *src, mf_copy_fct copy)
{
    unsigned char staging[MF_MOVE_BUFFER];
    tolm_s32 frames, i;

    ASSERT(dst && src);
    if (!dst || !src)
        return -TOLM_K_EINVAL;

    /* Frames written to the source while this runs (a copy routine may sleep) stay there. */
    frames = tolm_k_atomic_read(&src->frame_count);
    for (i = 0; i < frames; i++) {
        tolm_s32 length = mf_entry(src, src->read_index)->length;
        tolm_s32 got;

        if (!mf_enought_frame_space(dst, length))
            return -TOLM_K_ENOMEM;
        got = mf_read_frame_fct(src, staging, sizeof(staging), copy);
        if (got < 1) {
            TRACE(TRACE_CRIT, "mf_move_add() failed. To big frame");
            return -TOLM_K_EIO;
        }
        if (mf_write_frame_fct(dst, staging, got, copy) != got)
            return -TOLM_K_EIO;
    }
    return 0;
}
#pragma GCC diagnostic pop

tolm_s32 mf_direct_copy(struct mf_fifo *dst, const struct mf_fifo *src, mf_copy_fct copy)
{
    ASSERT(dst && src);
    if (!dst || !src)
        return -TOLM_K_EINVAL;
    if (dst->total_size != src->total_size)
        return -TOLM_K_EINVAL;
    /* A block copied onto itself is already its own copy (and memcpy must not overlap). */
    if (dst != src)
        mf_copy(copy, dst, src, src->total_size);
    return (tolm_s32)dst->total_size;
}
