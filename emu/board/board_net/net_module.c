/*
 * board_net: load and unload, and the control file /proc/board/net. Each write holds one or more
 * whole lines; they run in order under the driver's lock, and the first refused one ends the write
 * with its error.
 */

#include <linux/errno.h>
#include <linux/init.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/proc_fs.h>
#include <linux/semaphore.h>
#include <linux/slab.h>
#include <linux/string.h>
#include <linux/uaccess.h>

#include "board_net.h"

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("the board's network devices, driven through /proc/board/net");

/* The longest write the control file takes. */
#define BOARD_NET_WRITE_MAX 1024

/* Serialises the control file's writes, which may sleep (allocation, registration). */
static struct semaphore board_net_lock;
static struct proc_dir_entry *board_dir;
static int made_board_dir;

static int board_net_write(struct file *file, const char __user *buffer, unsigned long count,
                           void *data)
{
    char *text;
    int err;

    (void)file;
    (void)data;
    if (count > BOARD_NET_WRITE_MAX) {
        printk(KERN_WARNING "board_net: a write of %lu bytes is longer than %d\n", count,
               BOARD_NET_WRITE_MAX);
        return -EINVAL;
    }
    text = kmalloc(count + 1, GFP_KERNEL);
    if (!text)
        return -ENOMEM;
    err = -EFAULT;
    if (copy_from_user(text, buffer, count))
        goto out;
    text[count] = '\0';
    err = -EINVAL;
    if (strlen(text) != count) {
        printk(KERN_WARNING "board_net: a write holds a zero byte\n");
        goto out;
    }
    err = -ERESTARTSYS;
    if (down_interruptible(&board_net_lock))
        goto out;
    err = board_net_run(text);
    up(&board_net_lock);
out:
    kfree(text);
    return err ? err : (int)count;
}

/* /proc/board may be another module's already; else this one makes it and takes it away. */
static struct proc_dir_entry *create_control_file(void)
{
    struct proc_dir_entry *entry = create_proc_entry("board/net", S_IFREG | 0200, NULL);

    if (entry)
        return entry;
    board_dir = proc_mkdir("board", NULL);
    if (!board_dir)
        return NULL;
    made_board_dir = 1;
    entry = create_proc_entry("net", S_IFREG | 0200, board_dir);
    if (!entry) {
        remove_proc_entry("board", NULL);
        made_board_dir = 0;
    }
    return entry;
}

static void remove_control_file(void)
{
    remove_proc_entry("board/net", NULL);
    if (made_board_dir)
        remove_proc_entry("board", NULL);
}

static int __init board_net_init(void)
{
    struct proc_dir_entry *entry;

    sema_init(&board_net_lock, 1);
    entry = create_control_file();
    if (!entry)
        return -ENOMEM;
    entry->write_proc = board_net_write;
    return 0;
}

/* The control file goes first, so that no write runs while the devices and namespaces go. */
static void __exit board_net_exit(void)
{
    remove_control_file();
    board_dev_remove_all();
    board_netns_release_all();
}

module_init(board_net_init);
module_exit(board_net_exit);
