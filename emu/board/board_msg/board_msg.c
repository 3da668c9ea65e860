/*
 * board_msg: the board's message sender. Each write to /proc/board/msg hands exactly its bytes to
 * tolm_snd_message as one message, in the writing process, and succeeds whole.
 */

#include <linux/errno.h>
#include <linux/init.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/proc_fs.h>
#include <linux/slab.h>
#include <linux/uaccess.h>

#include <asm/page.h>

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("the board's message sender: each write to /proc/board/msg is one tolm message");

/* tolm's export: one message of length bytes; it may sleep. */
extern void tolm_snd_message(const void *data, int length);

/* Far above what tolm's message channel can queue, so that tolm alone refuses long messages. */
#define MSG_MAX PAGE_SIZE

/*
 * Writes up to this many bytes are copied on the stack (tolm's longest message fits with room),
 * so that a message costs no allocation; longer ones, up to MSG_MAX, are copied into a kmalloc'd
 * buffer.
 */
#define MSG_ON_STACK 128

static int msg_write(struct file *file, const char __user *buffer, unsigned long count, void *data)
{
    char small[MSG_ON_STACK];
    char *bytes = small;
    int ret = count;

    (void)file;
    (void)data;
    if (count > MSG_MAX) {
        printk(KERN_WARNING "board_msg: a message is at most %lu bytes, not %lu\n",
               (unsigned long)MSG_MAX, count);
        return -EINVAL;
    }
    if (count > sizeof small) {
        bytes = kmalloc(count, GFP_KERNEL);
        if (!bytes)
            return -ENOMEM;
    }
    if (copy_from_user(bytes, buffer, count)) {
        ret = -EFAULT;
        goto out;
    }
    tolm_snd_message(bytes, count);
out:
    if (bytes != small)
        kfree(bytes);
    return ret;
}

static int __init board_msg_init(void)
{
    struct proc_dir_entry *entry = create_proc_entry("board/msg", S_IFREG | 0200, NULL);

    /* /proc/board is board_events', which tolm, and so this module, needs loaded. */
    if (!entry) {
        printk(KERN_ERR "board_msg: cannot make /proc/board/msg (is board_events loaded?)\n");
        return -ENOMEM;
    }
    entry->write_proc = msg_write;
    return 0;
}

static void __exit board_msg_exit(void)
{
    remove_proc_entry("board/msg", NULL);
}

module_init(board_msg_init);
module_exit(board_msg_exit);
