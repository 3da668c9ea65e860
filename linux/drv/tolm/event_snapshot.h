#ifndef TOLM_EVENT_SNAPSHOT_H
#define TOLM_EVENT_SNAPSHOT_H

/*
 * The event snapshot, the block a read of minor 1 returns: eight slots of 29 bytes, one per kind
 * of event, each filled with the event's record while the event is pending and zero otherwise.
 * Every event is a record whose bit 0 of byte 0 says that it is pending, guarded by a semaphore
 * and announced on a wait queue. Valid C and C++.
 */

#include "tolm_kapi.h"
#include "tolm_ioctl.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * The layout is the one board programs see (tolm_ioctl.h). A source's record lends its first 28
 * bytes to its slot; the DTMF record fills all of its slot.
 */
#define EVENT_DTMF_BYTES TOLM_EVENT_SLOT_SIZE

/* One kind of event: the slot it fills, its record, and the record's semaphore and wait queue. */
struct event_source {
    tolm_u32 slot;
    tolm_u8 *record;
    struct tolm_k_sema *sema;
    struct tolm_k_waitq *wq;
};

/*
 * Fills the snapshot in the reader's buffer of count bytes (at least 232): zeroes all of it, then
 * visits the sources in order and the DTMF record last, each under its own semaphore, taken one at
 * a time. A pending event's bytes go to its slot and its flag is cleared, the other bits of its
 * byte 0 kept; faults in the user copies are not reported. 232 when an event was reported, 0 when
 * none was pending, -ERESTARTSYS when a signal ended the wait for a semaphore: the events visited
 * before it stay consumed.
 */
tolm_ssize_t event_snapshot_fill(void *buffer, tolm_size_t count,
                                 const struct event_source *sources, tolm_u32 source_count,
                                 const struct event_source *dtmf);

/* 1 when any of the records has its flag set. Takes no lock: each flag is one byte. */
int event_snapshot_pending(const struct event_source *sources, tolm_u32 source_count,
                           const struct event_source *dtmf);

#ifdef __cplusplus
}
#endif

#endif
