#ifndef BOARD_EVENT_SOURCES_H
#define BOARD_EVENT_SOURCES_H

/*
 * The board's three event sources. Each is a record, a semaphore that guards it and a wait queue
 * that is woken after the record changes; bit 0 of the record's byte 0 says that the source has a
 * notification for its reader.
 */

#include <linux/proc_fs.h>
#include <linux/semaphore.h>
#include <linux/spinlock.h>
#include <linux/types.h>
#include <linux/wait.h>

#define EVENT_RECORD_SIZE 28
#define EVENT_SOURCES     3

struct event_source {
    const char *name;
    u8 *record;
    struct semaphore *sema;
    wait_queue_head_t *wq;
};

/* In the order of the reader's table of sources. */
extern const struct event_source event_sources[EVENT_SOURCES];

/* The source of that name (len characters of name), or null. */
const struct event_source *find_event_source(const char *name, size_t len);

/*
 * Replaces the first count bytes of the record under its semaphore, then wakes its queue. 0, or
 * -ERESTARTSYS when a signal ended the wait for the semaphore (nothing changed).
 */
int event_source_set(const struct event_source *src, const u8 *bytes, size_t count);

/*
 * hold takes the source's semaphore for the caller and keeps it until release gives it back, in
 * any process. hold waits while the semaphore is taken: 0, -ERESTARTSYS when a signal ended the
 * wait, -ENODEV when the module is going away. release: 0, or -EINVAL when no hold has it.
 */
int event_source_hold(const struct event_source *src);
int event_source_release(const struct event_source *src);

/* True while anyone holds the source's semaphore. */
int event_source_taken(const struct event_source *src);

/* /proc/board/events, in the directory /proc/board. 0 or -ENOMEM. */
int events_file_create(struct proc_dir_entry *dir);
void events_file_remove(struct proc_dir_entry *dir);

#endif
