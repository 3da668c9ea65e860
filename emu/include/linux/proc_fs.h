#ifndef _EMU_LINUX_PROC_FS_H
#define _EMU_LINUX_PROC_FS_H

#include "types.h"
#include "stat.h"
#include "../asm/page.h"

__KERNEL_API_BEGIN

struct file;

/*
 * Leaving *start null, the callback writes its whole text from the start of page and returns its
 * length; proc then serves the reader's offset from it and gives end of file at or past the end.
 */
typedef int(read_proc_t)(char *page, char **start, off_t off, int count, int *eof, void *data);
typedef int(write_proc_t)(struct file *file, const char __user *buffer, unsigned long count,
                          void *data);

struct proc_dir_entry {
    const char *name;
    mode_t mode;
    read_proc_t *read_proc;
    write_proc_t *write_proc;
    void *data;
    struct proc_dir_entry *parent;
    /* The emulated kernel's node record. */
    void *emu;
};

/* name may be a path relative to parent (the proc root when null), as "driver/tolm". */
struct proc_dir_entry *create_proc_entry(const char *name, mode_t mode,
                                         struct proc_dir_entry *parent);
struct proc_dir_entry *proc_mkdir(const char *name, struct proc_dir_entry *parent);
void remove_proc_entry(const char *name, struct proc_dir_entry *parent);

__KERNEL_API_END

#endif
