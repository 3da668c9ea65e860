#include <linux/errno.h>
#include <linux/fs.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/proc_fs.h>
#include <linux/string.h>
#include <linux/uaccess.h>

MODULE_LICENSE("GPL");

#define MAX_REGS 256

static const struct file_operations ctl_fops = {
    .owner = NULL,
};

/* What is registered, so that cleanup gives it back. */
static unsigned int majors[MAX_REGS];
static int last_result;

static void remember(unsigned int major, int on)
{
    int i;

    for (i = 0; i < MAX_REGS; i++) {
        /* Zero marks an empty slot, which works because the callers pass the real major, not the 0
           that asks for a dynamic one. */
        if (on && !majors[i]) {
            majors[i] = major;
            return;
        }
        if (!on && majors[i] == major) {
            majors[i] = 0;
            return;
        }
    }
}

static int ctl_read_proc(char *page, char **start, off_t off, int count, int *eof, void *data)
{
    (void)start;
    (void)off;
    (void)count;
    (void)data;
    *eof = 1;
    return sprintf(page, "%d\n", last_result);
}

static int ctl_write_proc(struct file *file, const char __user *buffer, unsigned long count,
                          void *data)
{
    char text[128];
    char *p;
    char *name;
    unsigned int major;
    int reg;
    unsigned long n = count < sizeof(text) - 1 ? count : sizeof(text) - 1;

    (void)file;
    (void)data;
    if (copy_from_user(text, buffer, n))
        return -EFAULT;
    text[n] = '\0';
    if (n && text[n - 1] == '\n')
        text[n - 1] = '\0';
    if (!strncmp(text, "reg ", 4))
        reg = 1;
    else if (!strncmp(text, "unreg ", 6))
        reg = 0;
    else
        return -EINVAL;
    p = text + (reg ? 4 : 6);
    /* Signed, as a module parameter would give it: "reg -1" asks for major 0xffffffff. */
    major = (unsigned int)simple_strtol(p, &name, 0);
    if (*name == ' ')
        name++;
    if (reg) {
        last_result = register_chrdev(major, name, &ctl_fops);
        if (last_result >= 0)
            remember(major ? major : (unsigned int)last_result, 1);
    } else {
        unregister_chrdev(major, name);
        remember(major, 0);
        last_result = 0;
    }
    return count;
}

int init_module(void)
{
    struct proc_dir_entry *entry = create_proc_entry("vfs_chrdev_ctl", 0644, NULL);

    if (!entry)
        return -ENOMEM;
    entry->read_proc = ctl_read_proc;
    entry->write_proc = ctl_write_proc;
    return 0;
}

void cleanup_module(void)
{
    int i;

    for (i = 0; i < MAX_REGS; i++)
        if (majors[i])
            unregister_chrdev(majors[i], "");
    remove_proc_entry("vfs_chrdev_ctl", NULL);
}
