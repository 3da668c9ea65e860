#include <linux/kernel.h>
#include <linux/string.h>
#include <linux/proc_fs.h>

#include "driver_major.h"

#define DRIVER_MAJOR_PATH_SIZE 32

char __sz_driver_major[DRIVER_MAJOR_NAME_SIZE];
int __n_driver_major;

/* A name too long for the path buffer is cut to fit; both directions compose the same path. */
static void driver_major_path(char *path, const char *name)
{
    snprintf(path, DRIVER_MAJOR_PATH_SIZE, "driver/%s", name);
}

static int _driver_major_read_proc(char *page, char **start, off_t off, int count, int *eof,
                                   void *data)
{
    /* One aligned word, read without a lock. */
    int n = sprintf(page, "%d", __n_driver_major);

    (void)start;
    (void)off;
    (void)count;
    (void)data;
    *eof = 1;
    return n;
}

void register_driver_major(const char *name, int major)
{
    char path[DRIVER_MAJOR_PATH_SIZE];
    struct proc_dir_entry *entry;

    if (__sz_driver_major[0]) {
        printk("Can't register driver major for <%s> (already registered <%s>)\n", name,
               __sz_driver_major);
        return;
    }
    driver_major_path(path, name);
    strlcpy(__sz_driver_major, name, sizeof(__sz_driver_major));
    entry = create_proc_entry(path, 0, NULL);
    if (entry) {
        entry->read_proc = _driver_major_read_proc;
        entry->data = NULL;
    }
    __n_driver_major = major;
}

void unregister_driver_major(const char *name)
{
    char path[DRIVER_MAJOR_PATH_SIZE];

    if (!__sz_driver_major[0]) {
        printk("Can't un-register driver major for <%s> it is not registered\n", name);
        return;
    }
    /* A longer name was recorded cut to the record, so it is compared as recorded. */
    if (strncmp(name, __sz_driver_major, sizeof(__sz_driver_major) - 1) != 0) {
        printk("Can't un-register driver major for <%s> it was not registred( registered <%s>)\n",
               name, __sz_driver_major);
        return;
    }
    driver_major_path(path, name);
    remove_proc_entry(path, NULL);
    __n_driver_major = 0;
}
