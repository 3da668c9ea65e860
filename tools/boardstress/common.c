/* What every process of the stress uses: the generator, time, console lines, result checks. */

#include <stdarg.h>

#include "format.h"
#include "lib.h"
#include "stress.h"
#include "sysx.h"

struct shared *shared;
struct worker *self;
struct counts *mine;
volatile uint32_t signals_caught;

static uint32_t rand_state = 1;

void rand_seed(uint32_t seed)
{
    rand_state = seed ? seed : 1;
}

/* xorshift32 */
uint32_t rand_next(void)
{
    uint32_t x = rand_state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rand_state = x;
    return x;
}

void sleep_ms(uint32_t ms)
{
    struct board_timespec t = {(int32_t)(ms / 1000), (int32_t)(ms % 1000 * 1000000)};
    sys_nanosleep(&t);
}

uint32_t now_ms(void)
{
    struct board_timespec t = {0, 0};
    sys_clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)t.sec * 1000 + (uint32_t)t.nsec / 1000000;
}

static void say_v(const char *fmt, va_list ap)
{
    char line[256];
    size_t n = vformat(line, sizeof line - 1, fmt, ap);
    if (n > sizeof line - 2)
        n = sizeof line - 2;
    line[n++] = '\n';
    sys_write(1, line, n);
}

void say(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    say_v(fmt, ap);
    va_end(ap);
}

void fault(const char *fmt, ...)
{
    char what[200];
    va_list ap;
    va_start(ap, fmt);
    vformat(what, sizeof what, fmt, ap);
    va_end(ap);
    say("stress: FAULT %s (pid %ld): %s", self ? self->name : "init", sys_getpid(), what);
    sys_exit(1);
}

void expect(const char *what, long r, long want, uint32_t errors)
{
    if (r == want || (want == ANY && r >= 0))
        return;
    if (r < 0 && r > -32 && (errors & ERR(-r)))
        return;
    if (want == ANY)
        fault("%s = %ld", what, r);
    fault("%s = %ld, expected %ld", what, r, want);
}

void note_interrupted(long r)
{
    if (r == -EINTR || r == -EAGAIN)
        mine->interrupted++;
}
