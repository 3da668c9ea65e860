/*
 * Logs parameters of several types, so the line shows which values the load passed and which kept
 * their defaults.
 */
#include <linux/kernel.h>
#include <linux/module.h>

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("prints its parameters");

static int some_number = 7;
module_param(some_number, int, 0);
MODULE_PARM_DESC(some_number, "an int");
static short small;
module_param(small, short, 0);
static unsigned int count;
/* Mode 0444 makes this one readable in sysfs; mode 0 gives the others no file. */
module_param(count, uint, 0444);
static long wide;
module_param(wide, long, 0);
static bool flag;
module_param(flag, bool, 0);
static char *text = "none";
module_param(text, charp, 0);

int init_module(void)
{
    printk(KERN_INFO "params: some_number=%d small=%d count=%u wide=%ld flag=%d text=%s\n",
           some_number, small, count, wide, flag, text);
    return 0;
}

void cleanup_module(void) {}
