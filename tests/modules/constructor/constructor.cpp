/*
 * Init returns 0 if counter was constructed first, -1 if still zero.
 */
#include <linux/module.h>

MODULE_LICENSE("GPL");

struct Counter {
    Counter() : value(1) {}
    int value;
};

static Counter counter;

int init_module(void)
{
    return counter.value - 1;
}

void cleanup_module(void) {}
