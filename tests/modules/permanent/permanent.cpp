/*
 * Has no cleanup_module, so a normal unload is refused.
 */
#include <linux/module.h>

MODULE_LICENSE("GPL");

int init_module(void)
{
    return 0;
}
