/*
 * Exports two functions that write their arguments to the kernel log, and offers one /proc file
 * per entry of the sources table. Reading such a file blocks on that source's wait queue, then
 * reports the first record byte and the semaphore state. The table ties each file name to the
 * imported record, semaphore and queue, and its entries travel to wait_read through the proc
 * entry's data pointer.
 */
#include <linux/errno.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/proc_fs.h>
#include <linux/sched.h>
#include <linux/semaphore.h>
#include <linux/wait.h>

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("stands in for tolm: imports the event sources, logs the calls of its exports");

extern u8 tolm_usb_bad_probe[];
extern struct semaphore tolm_usb_bad_probe_sema;
extern wait_queue_head_t tolm_usb_bad_probe_wq;
extern u8 tolm_usb_probe_II[];
extern struct semaphore tolm_usb_probe_II_sema;
extern wait_queue_head_t tolm_usb_probe_II_wq;
extern u8 tolm_cub[];
extern struct semaphore tolm_cub_sema;
extern wait_queue_head_t tolm_cub_wq;

struct source {
    const char *name;
    u8 *record;
    struct semaphore *sema;
    wait_queue_head_t *wq;
};

static const struct source sources[] = {
    {"tolm_usb_bad_probe", tolm_usb_bad_probe, &tolm_usb_bad_probe_sema, &tolm_usb_bad_probe_wq},
    {"tolm_usb_probe_II", tolm_usb_probe_II, &tolm_usb_probe_II_sema, &tolm_usb_probe_II_wq},
    {"tolm_cub", tolm_cub, &tolm_cub_sema, &tolm_cub_wq},
};

static struct proc_dir_entry *dir;

/* Shows the bytes, as many as a log line has room for. */
void tolm_snd_message(const void *data, int length)
{
    const unsigned char *bytes = data;
    /* Each byte takes three characters, a space and two hex digits, so 128 bytes fill 384 and the
       last place is for the terminator. */
    char hex[3 * 128 + 1];
    /* A zero or negative length skips the loop and logs no bytes. */
    int shown = length < 128 ? length : 128;
    int i, len = 0;

    for (i = 0; i < shown; i++)
        len += sprintf(hex + len, " %02x", bytes[i]);
    hex[len] = '\0';
    printk(KERN_INFO "tolm_recorder: %s[%d]: message of %d bytes:%s%s\n", current->comm,
           current->pid, length, hex, shown < length ? " ..." : "");
}
EXPORT_SYMBOL_GPL(tolm_snd_message);

void tolm_vinetic_int_dtmf_ind(int digit)
{
    /* The cast shows a negative digit as its bit pattern: -1 is logged as 0xffffffff. */
    printk(KERN_INFO "tolm_recorder: %s[%d]: dtmf %d (0x%x)\n", current->comm, current->pid, digit,
           (unsigned int)digit);
}
EXPORT_SYMBOL_GPL(tolm_vinetic_int_dtmf_ind);

/*
 * /proc/tolm_recorder/NAME: a read sleeps on the source's queue until it is woken once, then
 * shows byte 0 of the record and whether its semaphore was free.
 */
static int wait_read(char *page, char **start, off_t off, int count, int *eof, void *data)
{
    const struct source *src = data;
    DEFINE_WAIT(wait);
    int free;

    (void)start;
    (void)count;
    *eof = 1;
    /* A reader that asks again after the first answer gets end of file here instead of sleeping a
       second time. */
    if (off > 0)
        return 0;
    /* Queueing before the signal check and schedule() means a wake-up in between sets the task
       running again and is not lost. No condition is tested, so wake-ups from before this point do
       not count. */
    prepare_to_wait(src->wq, &wait, TASK_INTERRUPTIBLE);
    if (!signal_pending(current))
        schedule();
    finish_wait(src->wq, &wait);
    if (signal_pending(current))
        return -ERESTARTSYS;
    /* down_trylock returns 0 when it takes the semaphore, hence the negation; up then gives it
       back, so the read leaves the count as it was. */
    free = !down_trylock(src->sema);
    if (free)
        up(src->sema);
    return sprintf(page, "%s woken: byte 0 %02x, semaphore %s\n", src->name, src->record[0],
                   free ? "free" : "taken");
}

int init_module(void)
{
    unsigned int i;

    dir = proc_mkdir("tolm_recorder", NULL);
    if (!dir)
        return -ENOMEM;
    for (i = 0; i < ARRAY_SIZE(sources); i++) {
        struct proc_dir_entry *entry = create_proc_entry(sources[i].name, 0, dir);

        if (entry) {
            entry->read_proc = wait_read;
            entry->data = (void *)&sources[i];
        }
    }
    return 0;
}

void cleanup_module(void)
{
    unsigned int i;

    /* The files go before the directory that holds them. */
    for (i = 0; i < ARRAY_SIZE(sources); i++)
        remove_proc_entry(sources[i].name, dir);
    remove_proc_entry("tolm_recorder", NULL);
}
