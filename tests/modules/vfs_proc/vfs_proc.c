/*
 * Fills /proc/vfs_proc with files that each exercise one convention of the read_proc and
 * write_proc interface: whole text, chunks, records, errors and stored data. Loading also tries
 * two creations under unusable parents and publishes the outcome in the "results" file. A control
 * file removes entries by name while the module is loaded, and one more entry is made outside the
 * directory, under /proc/driver.
 */
#include <linux/errno.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/proc_fs.h>
#include <linux/string.h>
#include <linux/uaccess.h>

MODULE_LICENSE("GPL");

static const char text[] = "hello world\n";
static const char *const records[] = {"a\n", "bb\n", "ccc\n"};

static struct proc_dir_entry *dir;
/* Raw bytes without a terminator; stored_len tells how many are valid, and is 0 until the first
   write. */
static char stored[32];
static int stored_len;
/* What creations that must fail returned: 1 for null. */
static int missing_dir_refused, file_as_dir_refused;
static struct proc_dir_entry *driver_entry;

/* The whole text from the start of the page, *start left null. */
static int whole_read(char *page, char **start, off_t off, int count, int *eof, void *data)
{
    (void)start;
    (void)off;
    (void)count;
    /* The data pointer serves as a flag: entries made with non-null data report end of file at
       once, the others leave the kernel to find it from the offset and the length returned. */
    if (data)
        *eof = 1;
    memcpy(page, text, sizeof(text) - 1);
    return sizeof(text) - 1;
}

/* The part at off, at *start = page. */
static int chunks_read(char *page, char **start, off_t off, int count, int *eof, void *data)
{
    int len = sizeof(text) - 1;
    /* The text has 12 bytes, so off 10 with count 5 gives n = 2, and 10 + 2 reaches the end and
       sets *eof. An offset at or past the end makes n zero or negative. */
    int n = len - off < count ? len - off : count;

    (void)data;
    if (n <= 0) {
        *eof = 1;
        return 0;
    }
    memcpy(page, text + off, n);
    *start = page;
    if (off + n >= len)
        *eof = 1;
    return n;
}

/* One record per call: off counts records, and *start, a small number, says how many were read. */
static int records_read(char *page, char **start, off_t off, int count, int *eof, void *data)
{
    int n;

    (void)count;
    (void)data;
    if (off >= (off_t)(sizeof(records) / sizeof(records[0]))) {
        *eof = 1;
        return 0;
    }
    /* The kernel adds the small *start value to the file position, so the offsets run 0, 1, 2 for
       the three records, whatever their lengths, and 3 ends the file. */
    n = strlen(records[off]);
    memcpy(page, records[off], n);
    *start = (char *)1;
    return n;
}

static int failing_read(char *page, char **start, off_t off, int count, int *eof, void *data)
{
    (void)page;
    (void)start;
    (void)off;
    (void)count;
    (void)eof;
    (void)data;
    return -ENOMEM;
}

static int results_read(char *page, char **start, off_t off, int count, int *eof, void *data)
{
    (void)start;
    (void)off;
    (void)count;
    (void)data;
    *eof = 1;
    return sprintf(page, "missing_dir=%d file_as_dir=%d\n", missing_dir_refused,
                   file_as_dir_refused);
}

static int stored_read(char *page, char **start, off_t off, int count, int *eof, void *data)
{
    (void)start;
    (void)off;
    (void)count;
    (void)data;
    *eof = 1;
    memcpy(page, stored, stored_len);
    return stored_len;
}

static int stored_write(struct file *file, const char __user *buffer, unsigned long count,
                        void *data)
{
    /* Bytes past the 32nd are dropped, yet the full count is returned so that the writer does not
       send the rest again. */
    unsigned long n = count < sizeof(stored) ? count : sizeof(stored);

    (void)file;
    (void)data;
    if (copy_from_user(stored, buffer, n))
        return -EFAULT;
    /* Set only after a complete copy; a fault leaves the old length in place, though some bytes
       may have changed. */
    stored_len = n;
    return count;
}

/* "remove NAME" removes NAME (a path relative to /proc/vfs_proc). */
static int ctl_write(struct file *file, const char __user *buffer, unsigned long count, void *data)
{
    char cmd[48];
    unsigned long n = count < sizeof(cmd) - 1 ? count : sizeof(cmd) - 1;

    (void)file;
    (void)data;
    if (copy_from_user(cmd, buffer, n))
        return -EFAULT;
    cmd[n] = '\0';
    if (strncmp(cmd, "remove ", 7))
        return -EINVAL;
    /* The name is used exactly as written, so a trailing newline would become part of it. */
    remove_proc_entry(cmd + 7, dir);
    return count;
}

static void add(const char *name, mode_t mode, read_proc_t *read, write_proc_t *write, void *data)
{
    struct proc_dir_entry *entry = create_proc_entry(name, mode, dir);

    if (entry) {
        entry->read_proc = read;
        entry->write_proc = write;
        entry->data = data;
    }
}

int init_module(void)
{
    dir = proc_mkdir("vfs_proc", NULL);
    if (!dir)
        return -ENOMEM;
    add("whole", 0, whole_read, NULL, NULL);
    add("whole_eof", 0, whole_read, NULL, (void *)1);
    add("chunks", 0, chunks_read, NULL, NULL);
    add("records", 0, records_read, NULL, NULL);
    add("failing", 0, failing_read, NULL, NULL);
    add("stored", 0644, stored_read, stored_write, NULL);
    /* Mode 0 gives the default read-only regular file; this entry is write-only and so spells out
       its type and permission. */
    add("ctl", S_IFREG | 0200, NULL, ctl_write, NULL);
    /* The directory has to exist before an entry can be created beneath it. */
    proc_mkdir("sub", dir);
    add("sub/leaf", 0, whole_read, NULL, (void *)1);
    /* Two entries of one name: the later one is found while both exist. */
    add("twin", 0, whole_read, NULL, (void *)1);
    add("twin", 0, stored_read, stored_write, NULL);
    /* Each flag becomes 1 when the creation is refused: first for a parent that does not exist,
       then for a parent that is a regular file. */
    missing_dir_refused = create_proc_entry("no_such_dir/x", 0, NULL) == NULL;
    file_as_dir_refused = create_proc_entry("vfs_proc/whole/x", 0, NULL) == NULL;
    add("results", 0, results_read, NULL, NULL);
    driver_entry = create_proc_entry("driver/vfs_proc", 0, NULL);
    if (driver_entry) {
        driver_entry->read_proc = whole_read;
        driver_entry->data = (void *)1;
    }
    return 0;
}

void cleanup_module(void)
{
    /* "sub/leaf" comes before "sub" so that the directory is empty when removed, and "twin" stands
       twice because one call removes one entry. */
    static const char *const names[] = {"whole",   "whole_eof", "chunks", "records",
                                        "failing", "stored",    "ctl",    "sub/leaf",
                                        "sub",     "twin",      "twin",   "results"};
    unsigned int i;

    for (i = 0; i < sizeof(names) / sizeof(names[0]); i++)
        remove_proc_entry(names[i], dir);
    remove_proc_entry("vfs_proc", NULL);
    remove_proc_entry("driver/vfs_proc", NULL);
}
