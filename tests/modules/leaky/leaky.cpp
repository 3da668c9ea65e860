/*
 * Takes a memory block, a character device, a proc entry and two armed timers at load, and gives
 * back at unload whatever the leak parameters do not hold back. With fail_init set, init returns
 * -EIO after taking them; cleanup_module does not run after a failed init, so all of them stay
 * behind.
 */
#include <linux/errno.h>
#include <linux/fs.h>
#include <linux/jiffies.h>
#include <linux/module.h>
#include <linux/proc_fs.h>
#include <linux/slab.h>
#include <linux/timer.h>

MODULE_LICENSE("GPL");

static int leak_block;
module_param(leak_block, int, 0);
static int leak_chrdev;
module_param(leak_chrdev, int, 0);
static int leak_proc;
module_param(leak_proc, int, 0);
// 1: the timer in the module's data stays armed; 2: the one in the leaked block does.
static int leak_timer;
module_param(leak_timer, int, 0);
static int fail_init;
module_param(fail_init, int, 0);

// No owner: a file opened on it does not keep the module.
static const struct file_operations leaky_fops = {};
static void *block;
static int major;
static struct timer_list timer;
static struct timer_list *block_timer;
static int expired;

static void leaky_expired(unsigned long data)
{
    (void)data;
    expired++;
}

int init_module(void)
{
    block = kmalloc(sizeof(struct timer_list), GFP_KERNEL);
    // Major 0 asks for a free major, which comes back as the return value and is needed again to
    // unregister.
    major = register_chrdev(0, "leaky", &leaky_fops);
    create_proc_entry("leaky", 0, NULL);
    setup_timer(&timer, leaky_expired, 0);
    mod_timer(&timer, jiffies + 10);
    block_timer = static_cast<struct timer_list *>(block);
    setup_timer(block_timer, leaky_expired, 0);
    mod_timer(block_timer, jiffies + 10);
    return fail_init ? -EIO : 0;
}

void cleanup_module(void)
{
    if (leak_timer != 1)
        del_timer(&timer);
    if (leak_timer != 2)
        del_timer(block_timer);
    if (!leak_block)
        kfree(block);
    if (!leak_chrdev)
        unregister_chrdev(major, "leaky");
    if (!leak_proc)
        remove_proc_entry("leaky", NULL);
}
