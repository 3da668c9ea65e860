#ifndef BOARDSTRESS_SUPERVISOR_H
#define BOARDSTRESS_SUPERVISOR_H

/* The supervisor: keeps every worker slot running for `steps` steps of about a millisecond, each
 * a signal, a stop, a kill or nothing to a worker picked at random, then kills them all. */

#include <stdint.h>

struct supervision {
    uint32_t faults;  /* workers that found a fault, or died of an unexpected signal */
    uint32_t signals; /* SIGUSR1 and SIGUSR2 sent */
    uint32_t stops;
    uint32_t kills;
    uint32_t starts;
    uint32_t stuck; /* workers that did not end after SIGKILL */
};

void supervise(uint32_t steps, uint32_t seed, struct supervision *out);

#endif
