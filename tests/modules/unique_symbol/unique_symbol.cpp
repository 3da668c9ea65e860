#include <linux/module.h>

MODULE_LICENSE("GPL");

// A static of an inline function with default visibility becomes a unique symbol.
__attribute__((visibility("default"))) inline int &loads()
{
    static int count;
    return count;
}

int init_module(void)
{
    return loads()++;
}
void cleanup_module(void) {}
