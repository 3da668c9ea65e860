#include "event_snapshot.h"

namespace
{

/*
 * One event under its semaphore: 1 when it was pending and now fills its slot, 0 when it was not,
 * -ERESTARTSYS when a signal ended the wait. The bytes are copied before the flag is cleared, so
 * a filled slot always shows the flag.
 */
int take_event(tolm_u8 *snapshot, const event_source *event, tolm_size_t length)
{
    int filled = 0;

    if (tolm_k_down_interruptible(event->sema))
        return -TOLM_K_ERESTARTSYS;
    if (event->record[0] & TOLM_EVENT_PENDING) {
        (void)tolm_k_copy_to_user(snapshot + event->slot * TOLM_EVENT_SLOT_SIZE, event->record,
                                  length);
        event->record[0] = static_cast<tolm_u8>(event->record[0] & ~TOLM_EVENT_PENDING);
        filled = 1;
    }
    tolm_k_up(event->sema);
    return filled;
}

} // namespace

extern "C" tolm_ssize_t event_snapshot_fill(void *buffer, tolm_size_t count,
                                            const event_source *sources, tolm_u32 source_count,
                                            const event_source *dtmf)
{
    tolm_u8 *snapshot = static_cast<tolm_u8 *>(buffer);
    int filled = 0;
    int r;

    /* The slots without an event, and whatever follows the snapshot, read as zero. */
    (void)tolm_k_clear_user(buffer, count);
    for (tolm_u32 i = 0; i < source_count; i++) {
        r = take_event(snapshot, &sources[i], TOLM_EVENT_SOURCE_BYTES);
        if (r < 0)
            return r;
        filled += r;
    }
    r = take_event(snapshot, dtmf, EVENT_DTMF_BYTES);
    if (r < 0)
        return r;
    filled += r;
    return filled ? static_cast<tolm_ssize_t>(sizeof(tolm_event_snapshot)) : 0;
}

extern "C" int event_snapshot_pending(const event_source *sources, tolm_u32 source_count,
                                      const event_source *dtmf)
{
    int pending = dtmf->record[0] & TOLM_EVENT_PENDING;

    for (tolm_u32 i = 0; i < source_count; i++)
        pending |= sources[i].record[0] & TOLM_EVENT_PENDING;
    return pending != 0;
}
