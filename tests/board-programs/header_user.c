/* A board program's use of the user header: every name it offers, in a constant expression. */

#include "tolm_ioctl.h"

#define SLOT_SUM(id, slot, name) +TOLM_EVENT_SLOT_##id + (int)sizeof(name)
#define COUNTER_SIZE(name)       +(int)sizeof(((struct netinfo_counters *)0)->name)

enum {
    slots = 0 TOLM_EVENT_SLOT_LIST(SLOT_SUM),
    counters = 0 TOLM_NETINFO_COUNTER_LIST(COUNTER_SIZE),
    limits = TOLM_MSG_MAX_BYTES + TOLM_MSG_SLOTS + TOLM_EVENT_SNAPSHOT_SIZE + TOLM_MINOR_COUNT,
    codes = (TOLM_IOC_NR(TOLM_IOC_NETINFO) + TOLM_IOC_SIZE(TOLM_IOC_RESET_STATS)) != 0
};

struct program_state {
    struct tolm_event_snapshot snapshot;
    struct netinfo_request info;
    struct netstat_poll_request poll;
    struct if_name name;
    char message[TOLM_MSG_MAX_BYTES];
};

#ifndef TOLM_HEADER_ALONE
#include <stdio.h>

int main(void)
{
    struct program_state state;

    state.info.u.counters.tx_compressed = counters;
    printf("%d %d %d %d %lu\n", slots, counters, limits, codes, (unsigned long)sizeof state);
    return 0;
}
#endif
