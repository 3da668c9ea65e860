/*
 * Copies the start of each write to its proc file into the kernel log.
 */
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/proc_fs.h>
#include <linux/uaccess.h>

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("printk of what is written to /proc/printk_write");

static int printk_write_proc(struct file *file, const char __user *buffer, unsigned long count,
                             void *data)
{
    char text[128];
    /* One byte is left for the terminator: a 200-byte write logs 127 bytes, yet reports all 200 as
       taken. */
    unsigned long n = count < sizeof(text) - 1 ? count : sizeof(text) - 1;

    (void)file;
    (void)data;
    if (copy_from_user(text, buffer, n))
        return -EFAULT;
    text[n] = '\0';
    /* The %s keeps percent signs in the text from being read as conversions. */
    printk("%s", text);
    return count;
}

int init_module(void)
{
    struct proc_dir_entry *entry = create_proc_entry("printk_write", 0200, NULL);

    if (!entry)
        return -ENOMEM;
    entry->write_proc = printk_write_proc;
    return 0;
}

void cleanup_module(void)
{
    remove_proc_entry("printk_write", NULL);
}
