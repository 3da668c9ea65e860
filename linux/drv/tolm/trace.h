#ifndef TOLM_TRACE_H
#define TOLM_TRACE_H

/*
 * Leveled lines to the kernel log, hex dumps and non-fatal assertion reports. A call prints only
 * when every bit of its level is enabled in debug_level; every line goes out at kernel-log level 2.
 * Nothing here sleeps or allocates, so it may be used in any context. Valid C and C++: the driver's
 * C part traces through it too.
 */

#include "tolm_kapi.h"

#define TRACE_CRIT        0x1u
#define TRACE_ASSERT      0x2u
#define TRACE_WARNING     0x2u
#define TRACE_MEMDUMP     0x4u
#define TRACE_SMALL       0x10u
#define TRACE_INFO        0x20u
#define TRACE_INTERFACE   0x100u
#define TRACE_FILE_IO     0x200u
#define TRACE_INT_IO      0x400u
#define TRACE_TTIMESTAMP  0x800u
#define TRACE_FUNC_CALL   0x1000u
#define TRACE_INT_CALL    0x2000u
#define TRACE_USER_MASKS  0x10000u
#define TRACE_USER_MASKS1 0x20000u
#define TRACE_USER_MASKS2 0x40000u
#define TRACE_USER_MASKS3 0x80000u

#define TRACE_LINE_SIZE   512
#define TRACE_DUMP_SIZE   177
#define TRACE_NAME_SIZE   32
#define TRACE_LEVEL_NAMES 16

#ifdef __cplusplus
extern "C" {
#endif

struct trace_level_name {
    tolm_u32 mask;
    const char *name;
};

/* Enabled levels: written at load and by SET_DEBUG_LEVEL, read without a lock (one word). */
extern tolm_u32 debug_level;
/* The one line buffer; it always starts with the log level "<2>". */
extern char szTraceBuff[TRACE_LINE_SIZE];
/* Wall-clock time of the first timestamped line; seconds 0 means not taken yet. */
extern struct tolm_k_timeval tStartTime;
/* Assertion reports made so far: five are printed, then one notice, then nothing. */
extern tolm_s32 nPreventFlood;
extern char trace_name[TRACE_NAME_SIZE];
/* The names of the level bits, in the order in which they are listed and searched. */
extern const struct trace_level_name MAPLEVEL[TRACE_LEVEL_NAMES];

/* A trace prints only when every bit of its level is enabled; level 0 always prints. */
static inline int trace_level_on(tolm_u32 level)
{
    return (level & debug_level) == level;
}

/* TRACE out of line: tests the level, then composes the line and hands it to the log. */
void trace_print(tolm_u32 level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

/*
 * The level test sits at the call site, so a disabled trace costs one load, AND and compare,
 * without even the call; the arguments are still evaluated, as for any function.
 */
static inline __attribute__((always_inline, format(printf, 2, 3))) void TRACE(tolm_u32 level,
                                                                              const char *fmt, ...)
{
    if (!trace_level_on(level))
        return;
    trace_print(level, fmt, __builtin_va_arg_pack());
}

void TRACEMEM(const char *label, const void *data, int length);
/* Hex text "XX " per byte within room bytes, terminator included; 1 when every byte fitted. */
int BytesToSz(const void *data, int length, char *text, int room);
void ASSERT_HANDLER(const char *file, int line);
void CORE_FILE_HANDLER(const char *file, int line);
/* Each returns the previous level. */
tolm_u32 SET_DEBUG_LEVEL(tolm_u32 level);
tolm_u32 SET_DEBUG_LEVEL_STR(int count, const char *const names[]);
tolm_u32 GET_DEBUG_LEVEL(void);
char *SET_DEBUG_NAME(const char *name);

/* Reports a broken invariant with the source file's own name, wherever the tree was built. */
#ifdef __cplusplus
}
#endif

#define ASSERT(cond)                                                                               \
    do {                                                                                           \
        if (!(cond))                                                                               \
            ASSERT_HANDLER(__FILE_NAME__, __LINE__);                                               \
    } while (0)

#endif
