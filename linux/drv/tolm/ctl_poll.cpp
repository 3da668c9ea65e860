#include "ctl_command.h"
#include "trace.h"

/*
 * Unsigned throughout: a signed division would turn every product past 2^31 into an expiry already
 * past, and the timer would fire at every tick instead of once a period.
 */
extern "C" tolm_u32 ctl_period_ticks(tolm_u32 period_ms)
{
    return period_ms * static_cast<tolm_u32>(TOLM_K_HZ) / 1000u;
}

/* An expiry at the current tick runs at the next one, so a period under 10 ms fires every tick. */
extern "C" void ctl_poll_rearm(tolm_k_timer *timer, const netstat_poll_request *request)
{
    const tolm_u32 ticks = ctl_period_ticks(static_cast<tolm_u32>(request->period_ms));

    tolm_k_add_timer(timer, tolm_k_jiffies() + ticks);
}

/*
 * Only a file of the event channel starts or stops polling; on any other the command does nothing,
 * without reading its argument. The start and stop lines come before the test of the state, so a
 * refused start or stop shows its line too.
 */
extern "C" int ctl_netstat_poll(const ctl_view *view, tolm_k_file *file, void *arg)
{
    netstat_poll_request request;

    if (tolm_k_file_private(file) != view->event_record)
        return 0;
    if (tolm_k_copy_from_user(&request, arg, sizeof(request)))
        return -TOLM_K_EFAULT;

    if (request.if_count != 0) {
        TRACE(TRACE_INFO, "Start net stat polling for %d if's. Period %d ms\n", request.if_count,
              request.period_ms);
        if (tolm_k_timer_has_function(view->poll_timer)) {
            ASSERT_HANDLER(__FILE_NAME__, __LINE__);
            return -TOLM_K_ENOTTY;
        }
        tolm_k_memcpy(view->poll_request, &request, sizeof(request));
        tolm_k_setup_timer(view->poll_timer, view->expiry,
                           reinterpret_cast<unsigned long>(view->poll_timer));
        ctl_poll_rearm(view->poll_timer, view->poll_request);
        return 0;
    }

    TRACE(TRACE_INFO, "Stop net stat polling\n");
    if (!tolm_k_timer_has_function(view->poll_timer)) {
        ASSERT_HANDLER(__FILE_NAME__, __LINE__);
        return -TOLM_K_ENOTTY;
    }
    /* One CPU without preemption: once del_timer returns, the expiry can no longer re-arm it. */
    tolm_k_del_timer(view->poll_timer);
    tolm_k_timer_clear(view->poll_timer);
    tolm_k_memset(view->poll_request, 0, sizeof(*view->poll_request));
    return 0;
}
