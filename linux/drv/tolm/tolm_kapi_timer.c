/*
 * Works on kernel timers through handles; a timer has to be set up before it is armed, and expiry
 * is an absolute jiffies value, not a delay.
 */
#include <linux/string.h>
#include <linux/timer.h>

#include "tolm_khandle.h"

void tolm_k_setup_timer(struct tolm_k_timer *timer, void (*fn)(unsigned long), unsigned long data)
{
    setup_timer(tolm_k_timer_of(timer), fn, data);
}

int tolm_k_mod_timer(struct tolm_k_timer *timer, unsigned long expires)
{
    return mod_timer(tolm_k_timer_of(timer), expires);
}

/* Does not wait for a handler that is already running on another CPU. */
int tolm_k_del_timer(struct tolm_k_timer *timer)
{
    return del_timer(tolm_k_timer_of(timer));
}

int tolm_k_timer_pending(const struct tolm_k_timer *timer)
{
    return timer_pending((const struct timer_list *)timer);
}

/* The timer must not be pending here; tolm_k_mod_timer accepts either state. */
void tolm_k_add_timer(struct tolm_k_timer *timer, unsigned long expires)
{
    struct timer_list *t = tolm_k_timer_of(timer);

    t->expires = expires;
    add_timer(t);
}

int tolm_k_timer_has_function(const struct tolm_k_timer *timer)
{
    return ((const struct timer_list *)timer)->function != NULL;
}

/* Zeroing a pending timer would wipe the links that hold it in the kernel's list, so it has to be
   stopped first. */
void tolm_k_timer_clear(struct tolm_k_timer *timer)
{
    memset(tolm_k_timer_of(timer), 0, sizeof(struct timer_list));
}
