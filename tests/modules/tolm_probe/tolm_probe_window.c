#include <linux/module.h>
#include <linux/kernel.h>
#include <linux/fs.h>
#include <linux/errno.h>
#include <linux/proc_fs.h>
#include <linux/semaphore.h>
#include <linux/string.h>
#include <linux/timer.h>
#include <linux/uaccess.h>

#include "tolm.h"
#include "tolm_ops.h"
#include "driver_major.h"
#include "event_snapshot.h"
#include "tolm_probe.h"

#define PROBE_PROC       "tolm_probe"
#define PROBE_LINE_SIZE  80
#define PROBE_REPLY_SIZE 160
/* The longest command has three words; a line of four still splits without error and is refused by
   probe_run. */
#define PROBE_WORDS      4

/* Maps a command's name for a channel record to its address inside tolm_global, and is searched
   both ways: by name for commands, by address for replies. */
struct probe_record {
    const char *name;
    struct tolm_channel *chan;
};

static const struct probe_record probe_records[] = {
    {"msg", &tolm_global.msg_channel.common},
    {"event", &tolm_global.event_channel.common},
    {"ctl", &tolm_global.ctl_channel.common},
};

struct probe_table {
    const char *name;
    const struct file_operations *fops;
};

static const struct probe_table probe_tables[] = {
    {"tolm_fops", &tolm_fops},
    {"tolm_fops_0", &tolm_fops_0},
    {"tolm_fops_1", &tolm_fops_1},
    {"tolm_fops_2", &tolm_fops_2},
};

/* The operations as the kernel reaches them: from their tables. */
enum probe_op_kind { PROBE_OPEN, PROBE_RELEASE, PROBE_READ, PROBE_WRITE, PROBE_IOCTL };

struct probe_op {
    const char *name;
    const struct file_operations *fops;
    enum probe_op_kind kind;
};

static const struct probe_op probe_ops[] = {
    {"tolm_open", &tolm_fops, PROBE_OPEN},
    {"tolm_release_0", &tolm_fops_0, PROBE_RELEASE},
    {"tolm_release_1", &tolm_fops_1, PROBE_RELEASE},
    {"tolm_release_ioctl", &tolm_fops_2, PROBE_RELEASE},
    {"tolm_read_0", &tolm_fops_0, PROBE_READ},
    {"tolm_write_0", &tolm_fops_0, PROBE_WRITE},
    {"tolm_read_1", &tolm_fops_1, PROBE_READ},
    {"tolm_ioctl", &tolm_fops_2, PROBE_IOCTL},
};

/* The probe's own file, kept from its open to its close as the kernel keeps an open file. */
static struct inode probe_inode;
static struct dentry probe_dentry;
static struct file probe_file;
/* Set only when tolm_open returned 0; makes a second open fail and permits a close. */
static int probe_file_bound;

static struct proc_dir_entry *probe_entry;

static struct tolm_channel *probe_record_named(const char *name)
{
    unsigned int i;

    for (i = 0; i < ARRAY_SIZE(probe_records); i++)
        if (strcmp(name, probe_records[i].name) == 0)
            return probe_records[i].chan;
    return NULL;
}

static const char *probe_record_name(const void *data)
{
    unsigned int i;

    if (!data)
        return "none";
    for (i = 0; i < ARRAY_SIZE(probe_records); i++)
        if (data == probe_records[i].chan)
            return probe_records[i].name;
    return "other";
}

static const char *probe_table_name(const struct file_operations *fops)
{
    unsigned int i;

    for (i = 0; i < ARRAY_SIZE(probe_tables); i++)
        if (fops == probe_tables[i].fops)
            return probe_tables[i].name;
    return "other";
}

/* A file as the kernel hands it to tolm_open: the registered table, no private data yet. */
static void probe_fresh_file(struct inode *inode, struct dentry *dentry, struct file *file,
                             unsigned int minor)
{
    memset(inode, 0, sizeof(*inode));
    memset(dentry, 0, sizeof(*dentry));
    memset(file, 0, sizeof(*file));
    inode->i_rdev = MKDEV((unsigned int)__n_driver_major, minor);
    file->f_op = &tolm_fops;
    file->f_flags = O_RDWR;
    file->f_mode = FMODE_READ | FMODE_WRITE | FMODE_LSEEK;
    dentry->d_inode = inode;
    file->f_path.dentry = dentry;
}

/* Checks everything before touching the file, so a bad argument or a second open cannot overwrite
   a bound one. The driver's own result goes into the reply, not the return value: an open that the
   driver refuses still returns 0 here and is logged. */
static int probe_open(const char *minor_text, const char *record, char *reply, size_t room)
{
    char *end;
    long minor = simple_strtol(minor_text, &end, 10);
    struct tolm_channel *preset = NULL;
    int r;

    if (*end || minor < 0 || minor > 255)
        return -EINVAL;
    if (record && !(preset = probe_record_named(record)))
        return -EINVAL;
    if (probe_file_bound)
        return -EBUSY;
    probe_fresh_file(&probe_inode, &probe_dentry, &probe_file, (unsigned int)minor);
    probe_file.private_data = preset;
    /* The reply is built from probe_file afterwards, because open may change both f_op and
       private_data. */
    r = tolm_fops.open(&probe_inode, &probe_file);
    probe_file_bound = r == 0;
    snprintf(reply, room, "%d, f_op %s, private_data %s", r, probe_table_name(probe_file.f_op),
             probe_record_name(probe_file.private_data));
    return 0;
}

static int probe_close(char *reply, size_t room)
{
    int r = 0;

    if (!probe_file_bound)
        return -EBADF;
    /* A table without a release leaves r at 0, and the close still counts as done. */
    if (probe_file.f_op->release)
        r = probe_file.f_op->release(&probe_inode, &probe_file);
    /* Unbound whatever release returned, so a new open is possible; the kernel ignores a release's
       result too. */
    probe_file_bound = 0;
    snprintf(reply, room, "%d", r);
    return 0;
}

/*
 * A read or write with a null buffer, file or position (user space can pass only the null buffer),
 * or, on minor 0, on a file without a record. Each is refused before the buffer is touched; minor
 * 1's read relies on the record that every file of its minor carries.
 */
static int probe_rw_call(const struct probe_op *op, struct file *file, const char *how, int *r)
{
    char buffer[sizeof(struct tolm_event_snapshot)];
    char __user *buf = (char __user *)buffer;
    loff_t pos = 0;
    struct file *f = file;
    loff_t *p = &pos;

    memset(buffer, 0, sizeof(buffer));
    if (strcmp(how, "null-buffer") == 0)
        buf = NULL;
    else if (strcmp(how, "null-file") == 0)
        f = NULL;
    else if (strcmp(how, "null-position") == 0)
        p = NULL;
    else if (strcmp(how, "unbound") != 0 || op->fops != &tolm_fops_0)
        return -EINVAL;
    if (op->kind == PROBE_READ)
        *r = (int)op->fops->read(f, buf, sizeof(buffer), p);
    else
        *r = (int)op->fops->write(f, buf, sizeof(buffer), p);
    return 0;
}

/* A control command with a null inode or file, which only kernel code can pass. */
static int probe_ioctl_call(const struct probe_op *op, struct inode *inode, struct file *file,
                            const char *how, int *r)
{
    if (strcmp(how, "null-inode") == 0)
        *r = op->fops->ioctl(NULL, file, TOLM_IOC_NETINFO, 0);
    else if (strcmp(how, "null-file") == 0)
        *r = op->fops->ioctl(inode, NULL, TOLM_IOC_NETINFO, 0);
    else
        return -EINVAL;
    return 0;
}

/* Runs one driver operation on a throwaway file, separate from the probe's open one, and replies
   with its result. An unknown operation, or a variant its kind does not take, gives -EINVAL
   without calling the driver: "call tolm_open unbound" is refused this way. */
static int probe_call(const char *name, const char *how, char *reply, size_t room)
{
    const struct probe_op *op = NULL;
    int (*fn)(struct inode *, struct file *);
    struct inode inode;
    struct dentry dentry;
    struct file file;
    unsigned int i;
    int r;

    for (i = 0; i < ARRAY_SIZE(probe_ops); i++)
        if (strcmp(name, probe_ops[i].name) == 0)
            op = &probe_ops[i];
    if (!op)
        return -EINVAL;
    /* The file is on the control minor whichever operation is called, and its f_op stays
       tolm_fops; the operation itself comes from op->fops. */
    probe_fresh_file(&inode, &dentry, &file, TOLM_MINOR_CTL);
    if (op->kind == PROBE_READ || op->kind == PROBE_WRITE) {
        if (probe_rw_call(op, &file, how, &r))
            return -EINVAL;
        snprintf(reply, room, "%d", r);
        return 0;
    }
    if (op->kind == PROBE_IOCTL) {
        if (probe_ioctl_call(op, &inode, &file, how, &r))
            return -EINVAL;
        snprintf(reply, room, "%d", r);
        return 0;
    }
    fn = op->kind == PROBE_RELEASE ? op->fops->release : op->fops->open;
    if (strcmp(how, "null-inode") == 0)
        r = fn(NULL, &file);
    else if (strcmp(how, "null-file") == 0)
        r = fn(&inode, NULL);
    else if (strcmp(how, "unbound") == 0 && op->kind == PROBE_RELEASE)
        r = fn(&inode, &file);
    else
        return -EINVAL;
    snprintf(reply, room, "%d", r);
    return 0;
}

/*
 * Statistics polling as the control commands run it: the event channel's poll_timer re-arms
 * itself every period, and poll_request holds the request that started it.
 */
static unsigned long probe_poll_ticks;

/* data carries the period in milliseconds, so each expiry arms the next without reading
   poll_request. The count runs on when polling is started again. */
static void probe_poll_tick(unsigned long data)
{
    struct tolm_event_channel *ch = &tolm_global.event_channel;

    printk(KERN_INFO "tolm_probe: poll timer %lu\n", ++probe_poll_ticks);
    mod_timer(&ch->poll_timer, jiffies + msecs_to_jiffies((unsigned int)data));
}

static int probe_all_zero(const void *data, size_t size)
{
    const u8 *bytes = data;
    size_t i;

    for (i = 0; i < size; i++)
        if (bytes[i])
            return 0;
    return 1;
}

/* Without a period it only reports and takes no semaphore, so it works while ctl is held down.
   With one it needs ctl's sema, and blocks if an earlier "down ctl" still holds it. */
static int probe_poll_timer(const char *period_text, char *reply, size_t room)
{
    struct tolm_event_channel *ch = &tolm_global.event_channel;
    struct tolm_channel *ctl = &tolm_global.ctl_channel.common;

    if (period_text) {
        char *end;
        long period = simple_strtol(period_text, &end, 10);

        /* Refused before the sema is taken, so this early return leaves nothing held. */
        if (*end || period <= 0)
            return -EINVAL;
        down(&ctl->sema);
        /* A nonzero pattern fills the request, so clearing only some of its fields later still
           reports "not zero". */
        memset(&ch->poll_request, 0xa5, sizeof(ch->poll_request));
        ch->poll_request.period_ms = (s32)period;
        ch->poll_request.if_count = 1;
        setup_timer(&ch->poll_timer, probe_poll_tick, (unsigned long)period);
        mod_timer(&ch->poll_timer, jiffies + msecs_to_jiffies((unsigned int)period));
        up(&ctl->sema);
    }
    snprintf(reply, room, "function %s, %s, poll_timer %s, poll_request %s",
             ch->poll_timer.function ? "set" : "null",
             timer_pending(&ch->poll_timer) ? "pending" : "not pending",
             probe_all_zero(&ch->poll_timer, sizeof(ch->poll_timer)) ? "zero" : "not zero",
             probe_all_zero(&ch->poll_request, sizeof(ch->poll_request)) ? "zero" : "not zero");
    return 0;
}

/* A down command returns with the sema still held; a later up command gives it back, from any
   process, since a semaphore has no owner. A down on a sema already taken blocks the writer. */
static int probe_sema(const char *what, const char *record, char *reply, size_t room)
{
    struct tolm_channel *chan = probe_record_named(record);

    if (!chan)
        return -EINVAL;
    if (strcmp(what, "down") == 0)
        down(&chan->sema);
    else
        up(&chan->sema);
    snprintf(reply, room, "0");
    return 0;
}

static void probe_slot(char *reply, size_t room)
{
    snprintf(reply, room, "slot <%s> %d", __sz_driver_major, __n_driver_major);
}

/* Chooses by the first word and the word count: "open 1" and "open 1 ctl" both reach probe_open,
   while "close now" matches nothing and gives -EINVAL. A blank line has n = 0 and is refused
   without reading words. */
static int probe_run(char *words[], int n, char *reply, size_t room)
{
    if (n == 2 && (strcmp(words[0], "down") == 0 || strcmp(words[0], "up") == 0))
        return probe_sema(words[0], words[1], reply, room);
    if ((n == 2 || n == 3) && strcmp(words[0], "open") == 0)
        return probe_open(words[1], n == 3 ? words[2] : NULL, reply, room);
    if (n == 1 && strcmp(words[0], "close") == 0)
        return probe_close(reply, room);
    if (n == 3 && strcmp(words[0], "call") == 0)
        return probe_call(words[1], words[2], reply, room);
    if ((n == 1 || n == 2) && strcmp(words[0], "poll-timer") == 0)
        return probe_poll_timer(n == 2 ? words[1] : NULL, reply, room);
    if (n == 3 && strcmp(words[0], "publish") == 0) {
        char *end;
        long major = simple_strtol(words[2], &end, 10);

        if (*end)
            return -EINVAL;
        register_driver_major(words[1], (int)major);
        probe_slot(reply, room);
        return 0;
    }
    if (n == 2 && strcmp(words[0], "withdraw") == 0) {
        unregister_driver_major(words[1]);
        probe_slot(reply, room);
        return 0;
    }
    return -EINVAL;
}

/* Splits line at blanks and newlines, in place; returns the number of words, at most max. */
static int probe_split(char *line, char *words[], int max)
{
    int n = 0;

    while (*line) {
        /* Each blank becomes a terminator, which also ends the word before it: "open 1" becomes
           the strings "open" and "1". */
        while (*line == ' ' || *line == '\n')
            *line++ = '\0';
        if (!*line)
            break;
        /* Returning max + 1 tells the caller there were too many words; the array itself never
           takes more than max. */
        if (n == max)
            return max + 1;
        words[n++] = line;
        while (*line && *line != ' ' && *line != '\n')
            line++;
    }
    return n;
}

static int probe_write(struct file *file, const char __user *buffer, unsigned long count,
                       void *data)
{
    char line[PROBE_LINE_SIZE], shown[PROBE_LINE_SIZE], reply[PROBE_REPLY_SIZE];
    char *words[PROBE_WORDS];
    size_t len;
    int n, r;

    (void)file;
    (void)data;
    /* One byte is kept for the terminator, so a command has at most 79 bytes, newline included. */
    if (count >= sizeof(line))
        return -EINVAL;
    if (copy_from_user(line, buffer, count))
        return -EFAULT;
    line[count] = '\0';
    /* probe_split overwrites the blanks in line, so the text for the log is copied beforehand. */
    strlcpy(shown, line, sizeof(shown));
    len = strlen(shown);
    if (len && shown[len - 1] == '\n')
        shown[len - 1] = '\0';
    n = probe_split(line, words, PROBE_WORDS);
    if (n > PROBE_WORDS)
        return -EINVAL;
    r = probe_run(words, n, reply, sizeof(reply));
    /* The reply is filled only when r is 0, so a refused command returns before the log line. */
    if (r)
        return r;
    printk(KERN_INFO "tolm_probe: %s = %s\n", shown, reply);
    return (int)count;
}

/* The three counts fit in one page, so offset and count are ignored and the end is reported at
   once. They are read without the channels' semas, so this works while a record is held down. */
static int probe_read(char *page, char **start, off_t off, int count, int *eof, void *data)
{
    (void)start;
    (void)off;
    (void)count;
    (void)data;
    *eof = 1;
    return sprintf(page, "msg %u event %u ctl %u\n", tolm_global.msg_channel.common.open_count,
                   tolm_global.event_channel.common.open_count,
                   tolm_global.ctl_channel.common.open_count);
}

int tolm_probe_attach(void)
{
    probe_entry = create_proc_entry(PROBE_PROC, 0644, NULL);
    if (!probe_entry)
        return -ENOMEM;
    probe_entry->read_proc = probe_read;
    probe_entry->write_proc = probe_write;
    probe_entry->data = NULL;
    return 0;
}
EXPORT_SYMBOL_GPL(tolm_probe_attach);

/* Clearing probe_entry makes a second call, or one after a failed attach, do nothing. */
void tolm_probe_detach(void)
{
    if (probe_entry)
        remove_proc_entry(PROBE_PROC, NULL);
    probe_entry = NULL;
}
EXPORT_SYMBOL_GPL(tolm_probe_detach);
