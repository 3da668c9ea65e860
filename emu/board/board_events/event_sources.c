/*
 * board_events: the owner of the board's three event sources. It exports each source's record,
 * semaphore and wait queue to the drivers that read them, and lets a script change a record or
 * hold a source's semaphore through /proc/board/events.
 */

#include <linux/errno.h>
#include <linux/init.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/proc_fs.h>
#include <linux/sched.h>
#include <linux/string.h>

#include "event_sources.h"

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("the board's event sources: tolm_usb_bad_probe, tolm_usb_probe_II, tolm_cub");

u8 tolm_usb_bad_probe[EVENT_RECORD_SIZE];
struct semaphore tolm_usb_bad_probe_sema;
wait_queue_head_t tolm_usb_bad_probe_wq;
EXPORT_SYMBOL(tolm_usb_bad_probe);
EXPORT_SYMBOL(tolm_usb_bad_probe_sema);
EXPORT_SYMBOL(tolm_usb_bad_probe_wq);

u8 tolm_usb_probe_II[EVENT_RECORD_SIZE];
struct semaphore tolm_usb_probe_II_sema;
wait_queue_head_t tolm_usb_probe_II_wq;
EXPORT_SYMBOL(tolm_usb_probe_II);
EXPORT_SYMBOL(tolm_usb_probe_II_sema);
EXPORT_SYMBOL(tolm_usb_probe_II_wq);

u8 tolm_cub[EVENT_RECORD_SIZE];
struct semaphore tolm_cub_sema;
wait_queue_head_t tolm_cub_wq;
EXPORT_SYMBOL(tolm_cub);
EXPORT_SYMBOL(tolm_cub_sema);
EXPORT_SYMBOL(tolm_cub_wq);

const struct event_source event_sources[EVENT_SOURCES] = {
    {"tolm_usb_bad_probe", tolm_usb_bad_probe, &tolm_usb_bad_probe_sema, &tolm_usb_bad_probe_wq},
    {"tolm_usb_probe_II", tolm_usb_probe_II, &tolm_usb_probe_II_sema, &tolm_usb_probe_II_wq},
    {"tolm_cub", tolm_cub, &tolm_cub_sema, &tolm_cub_wq},
};

/*
 * held[i]: a hold has source i's semaphore. The lock makes release's test and clear one step, so
 * two releases cannot both give the semaphore back.
 */
static int held[EVENT_SOURCES];
static DEFINE_SPINLOCK(held_lock);
/* Set at unload: holds that were waiting give the semaphore back at once. */
static int going;

static struct proc_dir_entry *board_dir;

static int source_index(const struct event_source *src)
{
    return src - event_sources;
}

const struct event_source *find_event_source(const char *name, size_t len)
{
    int i;

    for (i = 0; i < EVENT_SOURCES; i++)
        if (strlen(event_sources[i].name) == len && !strncmp(event_sources[i].name, name, len))
            return &event_sources[i];
    return NULL;
}

int event_source_set(const struct event_source *src, const u8 *bytes, size_t count)
{
    if (down_interruptible(src->sema))
        return -ERESTARTSYS;
    memcpy(src->record, bytes, count);
    up(src->sema);
    wake_up(src->wq);
    return 0;
}

int event_source_hold(const struct event_source *src)
{
    if (down_interruptible(src->sema))
        return -ERESTARTSYS;
    if (going) {
        up(src->sema);
        return -ENODEV;
    }
    spin_lock(&held_lock);
    held[source_index(src)] = 1;
    spin_unlock(&held_lock);
    return 0;
}

int event_source_release(const struct event_source *src)
{
    int was_held;

    spin_lock(&held_lock);
    was_held = held[source_index(src)];
    held[source_index(src)] = 0;
    spin_unlock(&held_lock);
    if (!was_held)
        return -EINVAL;
    up(src->sema);
    return 0;
}

int event_source_taken(const struct event_source *src)
{
    if (down_trylock(src->sema))
        return 1;
    up(src->sema);
    return 0;
}

static int __init board_events_init(void)
{
    int i;

    for (i = 0; i < EVENT_SOURCES; i++) {
        sema_init(event_sources[i].sema, 1);
        init_waitqueue_head(event_sources[i].wq);
    }
    board_dir = proc_mkdir("board", NULL);
    if (!board_dir)
        return -ENOMEM;
    if (events_file_create(board_dir)) {
        remove_proc_entry("board", NULL);
        return -ENOMEM;
    }
    return 0;
}

static void __exit board_events_exit(void)
{
    int i;

    /*
     * A hold that waits in a write of the control file would keep its removal waiting for good:
     * give back what holds have, and every waiting hold then takes the semaphore and gives it
     * straight back.
     */
    going = 1;
    for (i = 0; i < EVENT_SOURCES; i++)
        event_source_release(&event_sources[i]);
    events_file_remove(board_dir);
    remove_proc_entry("board", NULL);
}

module_init(board_events_init);
module_exit(board_events_exit);
