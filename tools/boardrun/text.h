#ifndef BOARDRUN_TEXT_H
#define BOARDRUN_TEXT_H

/* Text that grows: strings built while one command line runs, kept in an arena that is given back
 * once the line has run (what must outlive the line is copied into storage of its own). */

#include <stdarg.h>
#include <stddef.h>

struct text {
    char *s; /* always ends with a NUL */
    size_t len;
    size_t cap;
};

/* Memory from the arena; a script error when it is used up. */
void *arena_alloc(size_t n);
size_t arena_mark(void);
void arena_release(size_t mark);

struct text text_new(void);
struct text text_of(const char *s);
void text_add(struct text *t, const char *s, size_t n);
void text_adds(struct text *t, const char *s);
void text_addc(struct text *t, char c);
void text_addf(struct text *t, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void text_clear(struct text *t);
/* A copy of s in the arena. */
char *arena_strdup(const char *s, size_t n);
/* A formatted string in the arena. */
char *arena_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

#endif
