#ifndef BOARDSTRESS_STRESS_H
#define BOARDSTRESS_STRESS_H

/* The stress of tolm on the board's real kernel: worker processes that open, read, poll, write and
 * command tolm's three minors and the board stand-ins' control files, while the supervisor sends
 * them signals, stops and kills them and starts them again. A worker checks every result it gets
 * against what the driver may answer; one that finds a fault says so and exits with status 1. */

#include <stdbool.h>
#include <stdint.h>

#define SENDERS     2
#define WORKERS_MAX 12

enum role { ROLE_SENDER, ROLE_READER, ROLE_INTRUDER, ROLE_EVENTS, ROLE_CONTROL };

/* What one worker slot did, summed over the processes that held it. */
struct counts {
    uint32_t iterations;
    uint32_t opens;
    uint32_t reads;
    uint32_t messages;
    uint32_t snapshots;
    uint32_t polls;
    uint32_t ioctls;
    uint32_t sent;
    uint32_t interrupted; /* calls that a signal ended (EINTR, or EAGAIN from a sleeping read) */
};

/* The one page all processes share. Each field has one writer at a time: a sender's sequence by
 * that sender, last_read by the process holding the read side of minor 0 (one at a time), a
 * slot's counts by the process in that slot. */
struct shared {
    uint32_t next_seq[SENDERS];
    uint32_t last_read[SENDERS];
    struct counts counts[WORKERS_MAX];
};

extern struct shared *shared;

/* The process running in a worker slot. */
struct worker {
    enum role role;
    int index; /* the sender's number, or the instance of its role */
    const char *name;
    long pid;
    int stopped_for; /* supervisor steps until SIGCONT; 0 when running */
};

/* The worker in this process (valid in workers only). */
extern struct worker *self;
extern struct counts *mine;
/* Signals this process's handlers caught: a call they interrupted may have been restarted. */
extern volatile uint32_t signals_caught;

/* Each worker's body: runs a few dozen iterations, then exits 0 (closing its files). */
__attribute__((noreturn)) void sender_main(void);
__attribute__((noreturn)) void reader_main(void);
__attribute__((noreturn)) void intruder_main(void);
__attribute__((noreturn)) void events_main(void);
__attribute__((noreturn)) void control_main(void);

/* The workers' device nodes. */
#define NODE_MSG     "/dev/tolm0"
#define NODE_EVENTS  "/dev/tolm1"
#define NODE_CONTROL "/dev/tolm2"
#define NODE_UNKNOWN "/dev/tolm7"

/* A small random generator, one state per process. */
void rand_seed(uint32_t seed);
uint32_t rand_next(void);
static inline uint32_t rand_below(uint32_t n)
{
    return rand_next() % n;
}

/* Sleeps about ms milliseconds. */
void sleep_ms(uint32_t ms);
/* Milliseconds of monotonic time. */
uint32_t now_ms(void);

/* Output to the console, one line a call. */
void say(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
/* A fault found by this worker: says what, and ends the process with status 1. */
__attribute__((noreturn, format(printf, 1, 2))) void fault(const char *fmt, ...);

/* Error numbers as a set, for the results a call may give besides its own. */
#define ERR(e) (1u << (e))
/* A call's result r must be want (ANY: any count >= 0) or minus one of the errors; else fault. */
#define ANY (-1000L)
void expect(const char *what, long r, long want, uint32_t errors);
/* Counts a result that a signal gave. */
void note_interrupted(long r);

#endif
