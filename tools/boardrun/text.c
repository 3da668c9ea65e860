/*
 * Hands out memory from one fixed arena by moving arena_top upward, and builds growing strings on
 * top of it. Single blocks are not freed: a caller takes a mark, lets the work allocate, and
 * releases back to the mark in one step.
 */
#include "text.h"

#include "fail.h"
#include "format.h"
#include "lib.h"

/* Big enough for the output of a $(...) or a redirection, and every word of a line. */
#define ARENA_SIZE (8u << 20)

static char arena[ARENA_SIZE] __attribute__((aligned(8)));
static size_t arena_top;

void *arena_alloc(size_t n)
{
    /* Rounds up to a multiple of 8, so 13 takes 16 bytes and the next block stays aligned. */
    n = (n + 7) & ~(size_t)7;
    /* Comparing with the space left avoids the sum arena_top + n, which could overflow. */
    if (n > ARENA_SIZE - arena_top)
        fail("out of memory for the line's text");
    void *p = arena + arena_top;
    arena_top += n;
    return p;
}

size_t arena_mark(void)
{
    return arena_top;
}

/* Pointers handed out since the mark become stale, including the buffer of an older text that has
   grown since then. */
void arena_release(size_t mark)
{
    arena_top = mark;
}

struct text text_new(void)
{
    struct text t = {arena_alloc(64), 0, 64};
    t.s[0] = '\0';
    return t;
}

struct text text_of(const char *s)
{
    struct text t = text_new();
    text_adds(&t, s);
    return t;
}

/* Keeps len + 1 <= cap, so the NUL fits. With 60 bytes of 64 used, adding 10 needs 71 and doubles
   cap to 128. The old block stays in the arena, and earlier copies of t->s still point to it. */
void text_add(struct text *t, const char *s, size_t n)
{
    if (t->len + n + 1 > t->cap) {
        size_t cap = t->cap * 2;
        while (cap < t->len + n + 1)
            cap *= 2;
        char *grown = arena_alloc(cap);
        memcpy(grown, t->s, t->len);
        t->s = grown;
        t->cap = cap;
    }
    memcpy(t->s + t->len, s, n);
    t->len += n;
    t->s[t->len] = '\0';
}

void text_adds(struct text *t, const char *s)
{
    text_add(t, s, strlen(s));
}

void text_addc(struct text *t, char c)
{
    text_add(t, &c, 1);
}

void text_addf(struct text *t, const char *fmt, ...)
{
    char small[256];
    va_list ap;
    va_start(ap, fmt);
    size_t n = vformat(small, sizeof small, fmt, ap);
    va_end(ap);
    /* A length of 256 already means that the text was cut, since the NUL needs a byte too. */
    if (n < sizeof small) {
        text_add(t, small, n);
        return;
    }
    char *big = arena_alloc(n + 1);
    /* The first vformat has used up ap, so the list must be started again. */
    va_start(ap, fmt);
    vformat(big, n + 1, fmt, ap);
    va_end(ap);
    text_add(t, big, n);
}

void text_clear(struct text *t)
{
    t->len = 0;
    t->s[0] = '\0';
}

/* Takes exactly n bytes, so s may be a piece of a longer string without a NUL at its end. */
char *arena_strdup(const char *s, size_t n)
{
    char *copy = arena_alloc(n + 1);
    memcpy(copy, s, n);
    copy[n] = '\0';
    return copy;
}

char *arena_printf(const char *fmt, ...)
{
    char small[256];
    va_list ap;
    va_start(ap, fmt);
    size_t n = vformat(small, sizeof small, fmt, ap);
    va_end(ap);
    char *s = arena_alloc(n + 1);
    va_start(ap, fmt);
    vformat(s, n + 1, fmt, ap);
    va_end(ap);
    return s;
}
