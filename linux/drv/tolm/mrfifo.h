#ifndef TOLM_MRFIFO_H
#define TOLM_MRFIFO_H

/*
 * The frame FIFO: variable-length frames queued inside one block that the caller supplies, laid
 * out as a 44-byte header, a table of frame slots and a data area used as a ring of bytes. Frames
 * leave whole, oldest first; one may wrap from the end of the data area to its start.
 *
 * The FIFO allocates nothing and takes no lock: the caller serialises every operation that changes
 * it. Only the two counters may be read without the caller's lock; they change through the kernel's
 * atomic operations, as the last step of a write, read or discard. Valid C and C++.
 */

#include "tolm_kapi.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * A byte of the block, as its offset from the block's first byte: a block address does not fit in
 * a 32-bit word everywhere the driver is built, and a block duplicated by mf_direct_copy is then a
 * FIFO of its own. Offset 0 lies in the header and serves as the null reference.
 */
typedef tolm_u32 mf_ref;

struct mf_frame {
    mf_ref data;     /* the frame's first byte in the data area */
    tolm_s32 length; /* bytes */
};

struct mf_fifo {
    tolm_u32 total_size;    /* the whole block */
    tolm_s32 max_frames;    /* entries of the frame table */
    mf_ref frame_table;     /* always offset 44 */
    tolm_s32 write_index;   /* entry the next written frame fills */
    tolm_s32 read_index;    /* entry of the oldest frame */
    mf_ref data_start;      /* first byte of the data area */
    mf_ref data_end;        /* last byte of the data area, inclusive */
    tolm_s32 data_capacity; /* negative when the frame table does not fit in the block */
    tolm_s32 frame_count;   /* atomic: frames held */
    tolm_s32 byte_count;    /* atomic: sum of their lengths */
    mf_ref write_pos;       /* where the next written frame begins */
};

#define MF_HEADER_SIZE 44
#define MF_FRAME_SIZE  8
/* mf_move_add stages each frame in a local buffer of this size, which bounds what it can move. */
#define MF_MOVE_BUFFER 1024

/* The block layout is the same on every target: a 44-byte header and 8-byte entries. */
TOLM_STATIC_ASSERT(sizeof(struct mf_fifo) == MF_HEADER_SIZE, "mf_fifo is eleven 32-bit words");
TOLM_STATIC_ASSERT(sizeof(struct mf_frame) == MF_FRAME_SIZE, "mf_frame is two 32-bit words");
TOLM_STATIC_ASSERT(__builtin_offsetof(struct mf_fifo, max_frames) == 4, "max_frames at 4");
TOLM_STATIC_ASSERT(__builtin_offsetof(struct mf_fifo, frame_table) == 8, "frame_table at 8");
TOLM_STATIC_ASSERT(__builtin_offsetof(struct mf_fifo, write_index) == 12, "write_index at 12");
TOLM_STATIC_ASSERT(__builtin_offsetof(struct mf_fifo, read_index) == 16, "read_index at 16");
TOLM_STATIC_ASSERT(__builtin_offsetof(struct mf_fifo, data_start) == 20, "data_start at 20");
TOLM_STATIC_ASSERT(__builtin_offsetof(struct mf_fifo, data_end) == 24, "data_end at 24");
TOLM_STATIC_ASSERT(__builtin_offsetof(struct mf_fifo, data_capacity) == 28, "data_capacity at 28");
TOLM_STATIC_ASSERT(__builtin_offsetof(struct mf_fifo, frame_count) == 32, "frame_count at 32");
TOLM_STATIC_ASSERT(__builtin_offsetof(struct mf_fifo, byte_count) == 36, "byte_count at 36");
TOLM_STATIC_ASSERT(__builtin_offsetof(struct mf_fifo, write_pos) == 40, "write_pos at 40");
TOLM_STATIC_ASSERT(__builtin_offsetof(struct mf_frame, length) == 4, "length at 4");

/*
 * Copies count bytes from source to destination and returns the bytes left uncopied, as
 * copy_to_user and copy_from_user do; the FIFO never looks at the result. In a frame write the
 * destination lies in the FIFO, in a frame read the source does.
 */
typedef unsigned long (*mf_copy_fct)(void *dst, const void *src, unsigned long count);

/* The block size that gives frames slots and a data area of frames * frame_size bytes. */
tolm_u32 mf_calc_fifo_size(tolm_s32 frames, tolm_s32 frame_size);
/* Lays out an empty FIFO in the block (only the header is written); null for a null block or one
 * under 44 bytes. */
struct mf_fifo *mf_init(void *block, tolm_u32 total_size, tolm_s32 frames);

/* The two counters; these may be read without the caller's lock. */
tolm_s32 mf_frames_count(const struct mf_fifo *fifo);
tolm_s32 mf_bytes_count(const struct mf_fifo *fifo);
/* 1 when a frame of that length has a slot and room now, else 0. */
int mf_enought_frame_space(const struct mf_fifo *fifo, tolm_s32 length);
/* 1 when n more frames have slots, else 0. */
int mf_enought_for_frames(const struct mf_fifo *fifo, tolm_s32 n);

/* Each copies with copy, or with memcpy when it is null. The write returns the length, the read the
 * oldest frame's length, the discard the discarded frame's length; -1 when refused. */
tolm_s32 mf_write_frame_fct(struct mf_fifo *fifo, const void *data, tolm_s32 length,
                            mf_copy_fct copy);
tolm_s32 mf_read_frame_fct(struct mf_fifo *fifo, void *buffer, tolm_s32 size, mf_copy_fct copy);
tolm_s32 mf_dummyread_frame(struct mf_fifo *fifo);

/* Appends the frames src holds on entry to dst, oldest first: 0, -ENOMEM when dst lacks a slot or
 * room, -EIO for a frame that cannot be staged; frames moved before a failure stay moved. */
tolm_s32 mf_move_add(struct mf_fifo *dst, struct mf_fifo *src, mf_copy_fct copy);
/* Duplicates src's whole block into dst, a block of the same total size: the size, or -EINVAL. */
tolm_s32 mf_direct_copy(struct mf_fifo *dst, const struct mf_fifo *src, mf_copy_fct copy);

#ifdef __cplusplus
}
#endif

#endif
