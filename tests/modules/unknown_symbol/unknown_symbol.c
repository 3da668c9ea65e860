/*
 * Refers to two symbols it only declares, plus a weak one tested by address.
 */
#include <linux/module.h>

MODULE_LICENSE("GPL");

extern int no_such_function(void);
extern int no_such_data;
extern int optional_function(void) __attribute__((weak));

int init_module(void)
{
    return no_such_function() + no_such_data + (optional_function ? 1 : 0);
}
void cleanup_module(void) {}
