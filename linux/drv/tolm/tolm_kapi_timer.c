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

int tolm_k_del_timer(struct tolm_k_timer *timer)
{
    return del_timer(tolm_k_timer_of(timer));
}

int tolm_k_timer_pending(const struct tolm_k_timer *timer)
{
    return timer_pending((const struct timer_list *)timer);
}
