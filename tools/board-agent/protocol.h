#ifndef BOARD_AGENT_PROTOCOL_H
#define BOARD_AGENT_PROTOCOL_H

/* The board agent's wire protocol, between the host and /init of the board's real kernel, over
 * the board's second serial port (ttyS1: the kernel's console keeps the first, so no kernel
 * message can come between two frames). Included by the agent (freestanding C, big-endian MIPS)
 * and the host (C++).
 *
 * A frame is a header and `length` bytes of payload. Every field of the header and of a record
 * below is a 32-bit word, sent big-endian; a record's variable part (a path, bytes of memory,
 * a list of entries) follows its words. `check` is agent_checksum of the header (with check 0)
 * and the payload: a frame that fails it, or whose magic or length is wrong, is dropped and the
 * reader looks for the next magic.
 *
 * The host sends one request at a time and waits for its reply: a reply echoes the request's
 * `seq`, its type is the request's with AGENT_REPLY set, and its first word is the result (>= 0,
 * or minus the board's error number). AGENT_ERROR answers a request the agent cannot parse.
 * What the host need not look at in between it sends as one AGENT_BATCH, answered at once. */

#include <stddef.h>
#include <stdint.h>

#define AGENT_MAGIC       0x544f4c4du /* "TOLM" */
#define AGENT_VERSION     3u
#define AGENT_MAX_PAYLOAD (64u << 10)
#define AGENT_REPLY       0x8000u

struct agent_header {
    uint32_t magic;
    uint32_t version;
    uint32_t type;
    uint32_t seq;
    uint32_t length;
    uint32_t check;
};

enum agent_type {
    /* -> {}  <- {result 0, version, page_size, unmapped_address, slot_size} */
    AGENT_HELLO = 1,
    /* -> {parent pid or 0, name...}  <- {pid, slot_address}: a process of the board; with a
     * parent, a copy of it that shares its open files (copies of its descriptors, as fork). */
    AGENT_SPAWN = 2,
    /* -> agent_call  <- {0}: the process starts the call; AGENT_SETTLE tells how it went. */
    AGENT_CALL = 3,
    /* -> {pid, signal, disposition, sa_flags}  <- {result}: the process sets it itself; a
     * caught signal is reported as an AGENT_EVENT_CAUGHT. */
    AGENT_SIGACTION = 4,
    /* -> {pid, signal}  <- {result}: kill(2) made by the agent. */
    AGENT_KILL = 5,
    /* -> {}  <- {0, nevents, npending, events..., pending...}: waits until every task of the
     * board but the agent sleeps or has ended, then gives what happened since the last settle
     * (agent_event, in order) and the calls still going on (agent_pending). */
    AGENT_SETTLE = 6,
    /* -> {pid, address, length}  <- {result, bytes...}: bytes of a process's memory, within
     * its slot (the shared memory the agent reaches); -EFAULT outside it, or where the process
     * cannot read them. */
    AGENT_PEEK = 7,
    /* -> {pid, address, length, bytes...}  <- {result}: as AGENT_PEEK, where the process
     * could write them. */
    AGENT_POKE = 8,
    /* -> {follow links, path...}  <- {result, agent_stat words} */
    AGENT_STAT = 9,
    /* -> {path...}  <- {result (entries), {inode, type, name length, name...} ...} */
    AGENT_READDIR = 10,
    /* -> {pid}  <- {result (entries), {fd, flags, position, target length, target...} ...} */
    AGENT_FILES = 11,
    /* -> {path...}  <- {result (bytes), bytes...}: a whole file of the board (/proc's too). */
    AGENT_READ_FILE = 12,
    /* -> {params length, name...(NUL) params...}  <- {result}: init_module of the initramfs's
     * module file NAME.ko. */
    AGENT_INSMOD = 13,
    /* -> {flags, name...}  <- {result}: delete_module. */
    AGENT_RMMOD = 14,
    /* -> {action, length}  <- {result, bytes...}: syslog(2). */
    AGENT_SYSLOG = 15,
    /* -> {}  <- {0}, then the board powers off. */
    AGENT_POWER_OFF = 16,
    /* -> {pid}  <- {result: wait status}: SIGKILL, and waits until the process is reaped. */
    AGENT_END = 17,
    /* -> {pid, argc, arguments... (each ending in NUL)}  <- {result}: the process, between
     * calls, executes the board's program /bin/ARGUMENT0 with those arguments: its standard
     * input /dev/null, its output and errors one pipe that the agent reads (AGENT_OUTPUT); no
     * environment but PATH=/bin. -ENOENT (no such program: the process is as it was),
     * -EINVAL (a name with '/', no arguments), -EBUSY (in a call, or a program already). A
     * program that cannot be executed after all ends its process with status 127. */
    AGENT_EXEC = 18,
    /* -> {}  <- {result (bytes), {pid, length, bytes... (to a whole word)}...}: what the
     * programs wrote since the last time, in the order it came; a program's output is all in
     * before its end is an event. */
    AGENT_OUTPUT = 19,
    /* -> {pid, address, length}  <- {result}: as AGENT_POKE of length zero bytes. */
    AGENT_ZERO = 20,
    /* -> {count, {type, length, payload...}...}  <- {answered, {type, length, payload...}...}:
     * the sub-requests served in order, each answered by its own reply (its type with
     * AGENT_REPLY, or AGENT_ERROR: {-EINVAL} for one that cannot be parsed or cannot be in a
     * batch (AGENT_BATCH, AGENT_POWER_OFF), {-E2BIG} for one whose reply does not fit in what
     * is left of the frame); one refused does not stop the rest. Those after answered were
     * not served: the frame was full. A payload that does not hold exactly its count of
     * sub-requests is refused whole. */
    AGENT_BATCH = 21,
    /* -> agent_call  <- {result}: the process makes the call and the agent waits for its
     * result, for a call that does not block (on the process's memory, a file of /proc/sys);
     * -ESRCH when the process ends first, -EBUSY while it is in a call. */
    AGENT_CALL_NOW = 22,
    /* <- {-error}: a request of an unknown type or too short. */
    AGENT_ERROR = 0x7fff,
};

/* AGENT_SIGACTION's dispositions. */
enum agent_disposition {
    AGENT_SIG_DEFAULT = 0,
    AGENT_SIG_IGNORE = 1,
    AGENT_SIG_CATCH = 2, /* a handler that reports the signal and returns */
};

/* The range of a call's memory protected while the call runs (read-only, short buffers):
 * protect_length 0 for none. */
struct agent_call {
    uint32_t pid;
    uint32_t nr; /* the o32 number, 4000 + n */
    uint32_t args[7];
    uint32_t protect_address;
    uint32_t protect_length;
    uint32_t protect_prot;
};

enum agent_event_kind {
    AGENT_EVENT_RETURNED = 1, /* value: the call's result (>= 0, or minus the error number) */
    AGENT_EVENT_CAUGHT = 2,   /* value: the signal a handler caught */
    AGENT_EVENT_EXITED = 3,   /* value: the wait status; a call it was in never returns */
};

struct agent_event {
    uint32_t pid;
    uint32_t kind;
    uint32_t value;
};

/* A call that has not returned: blocked (asleep in the kernel, waiting for what only another
 * step brings) or still running when the agent stopped looking. */
struct agent_pending {
    uint32_t pid;
    uint32_t blocked;
    uint32_t state; /* the task's state letter in /proc/PID/stat ('S', 'D', 'R' ...) */
};

struct agent_stat {
    uint32_t dev;
    uint32_t ino;
    uint32_t mode;
    uint32_t nlink;
    uint32_t uid;
    uint32_t gid;
    uint32_t rdev;
    uint32_t size;
    uint32_t blksize;
    uint32_t blocks;
    uint32_t atime;
    uint32_t mtime;
    uint32_t ctime;
};

#define AGENT_WORDS(record) (sizeof(record) / sizeof(uint32_t))

/* FNV-1a over the header (its check as 0) and then the payload. */
static inline uint32_t agent_checksum_add(uint32_t sum, const void *data, size_t n)
{
    const uint8_t *p = (const uint8_t *)data;
    for (size_t i = 0; i < n; i++)
        sum = (sum ^ p[i]) * 16777619u;
    return sum;
}

#define AGENT_CHECKSUM_SEED 2166136261u

static inline uint32_t agent_get32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

static inline void agent_put32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

/* The header as sent: words in wire order, check computed over it and the payload. */
static inline void agent_seal(uint8_t wire[sizeof(struct agent_header)], uint32_t type,
                              uint32_t seq, const void *payload, uint32_t length)
{
    const uint32_t words[6] = {AGENT_MAGIC, AGENT_VERSION, type, seq, length, 0};
    for (size_t i = 0; i < 6; i++)
        agent_put32(wire + 4 * i, words[i]);
    uint32_t sum = agent_checksum_add(AGENT_CHECKSUM_SEED, wire, sizeof(struct agent_header));
    sum = agent_checksum_add(sum, payload, length);
    agent_put32(wire + 20, sum);
}

/* Reads a header in wire order into h; true when its magic, version and length are good (the
 * checksum is checked once the payload is in: agent_verify). */
static inline int agent_open_header(const uint8_t wire[sizeof(struct agent_header)],
                                    struct agent_header *h)
{
    h->magic = agent_get32(wire);
    h->version = agent_get32(wire + 4);
    h->type = agent_get32(wire + 8);
    h->seq = agent_get32(wire + 12);
    h->length = agent_get32(wire + 16);
    h->check = agent_get32(wire + 20);
    return h->magic == AGENT_MAGIC && h->length <= AGENT_MAX_PAYLOAD;
}

static inline int agent_verify(const struct agent_header *h, const void *payload)
{
    uint8_t wire[sizeof(struct agent_header)];
    const uint32_t words[6] = {h->magic, h->version, h->type, h->seq, h->length, 0};
    for (size_t i = 0; i < 6; i++)
        agent_put32(wire + 4 * i, words[i]);
    uint32_t sum = agent_checksum_add(AGENT_CHECKSUM_SEED, wire, sizeof wire);
    return agent_checksum_add(sum, payload, h->length) == h->check;
}

#endif
