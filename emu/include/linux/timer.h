#ifndef _EMU_LINUX_TIMER_H
#define _EMU_LINUX_TIMER_H

#include "types.h"
#include "list.h"
#include "jiffies.h"

__KERNEL_API_BEGIN

struct timer_list {
    /* entry.next is non-null exactly while the timer is pending. */
    struct list_head entry;
    unsigned long expires;
    void (*function)(unsigned long data);
    unsigned long data;
};

void init_timer(struct timer_list *timer);
/* Expiries run in timer context at the first tick at or after expires. */
void add_timer(struct timer_list *timer);
int mod_timer(struct timer_list *timer, unsigned long expires);
int del_timer(struct timer_list *timer);
int del_timer_sync(struct timer_list *timer);

static inline int timer_pending(const struct timer_list *timer)
{
    return timer->entry.next != NULL;
}

static inline void setup_timer(struct timer_list *timer, void (*function)(unsigned long),
                               unsigned long data)
{
    init_timer(timer);
    timer->function = function;
    timer->data = data;
}

__KERNEL_API_END

#endif
