#include <linux/errno.h>
#include <linux/fs.h>
#include <linux/ioctl.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/timer.h>

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("a device whose ioctl never gives the CPU up");

static int major = 241;
module_param(major, int, 0);
MODULE_PARM_DESC(major, "the device's major number");

#define HOG_IOC_SPIN       _IO('h', 1)
#define HOG_IOC_SPIN_TIMER _IO('h', 2)

static int registered;
static struct timer_list hog_timer;

/* Spins for ever, without sleeping or returning: the soft-lockup watchdog's case. */
static __attribute__((__noinline__)) void hog_spin(void)
{
    for (;;)
        barrier();
}

static void hog_timer_fn(unsigned long data)
{
    (void)data;
    hog_spin();
}

static long hog_ioctl(struct file *file, unsigned int cmd, unsigned long arg)
{
    (void)file;
    (void)arg;
    switch (cmd) {
    case HOG_IOC_SPIN:
        hog_spin();
        return 0;
    case HOG_IOC_SPIN_TIMER:
        mod_timer(&hog_timer, jiffies + 1);
        return 0;
    }
    return -ENOTTY;
}

static const struct file_operations hog_fops = {
    .owner = THIS_MODULE,
    .unlocked_ioctl = hog_ioctl,
};

int init_module(void)
{
    int result;

    setup_timer(&hog_timer, hog_timer_fn, 0);
    result = register_chrdev(major, "hog", &hog_fops);

    if (result < 0)
        return result;
    registered = 1;
    return 0;
}

void cleanup_module(void)
{
    del_timer(&hog_timer);
    if (registered)
        unregister_chrdev(major, "hog");
}
