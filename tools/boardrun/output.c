#include "output.h"

#include <stdbool.h>

#include "fail.h"
#include "format.h"
#include "lib.h"
#include "sys.h"
#include "text.h"

#define MAX_CAPTURES 32

int output_fd = 1;
static bool open_line;
static struct text captures[MAX_CAPTURES];
static int depth;

void write_all(int fd, const char *s, size_t n)
{
    while (n > 0) {
        long w = sys_write(fd, s, n);
        if (w == -EINTR)
            continue;
        /* A full non-blocking descriptor is waited on without a time limit; other errors, or a
           zero return, drop the rest silently. */
        if (w == -EAGAIN) {
            struct board_pollfd p = {fd, POLLOUT, 0};
            sys_poll(&p, 1, -1);
            continue;
        }
        if (w <= 0)
            return;
        s += w;
        n -= (size_t)w;
    }
}

void out_text(const char *s, size_t n)
{
    if (depth > 0) {
        text_add(&captures[depth - 1], s, n);
        return;
    }
    if (n == 0)
        return;
    write_all(output_fd, s, n);
    open_line = s[n - 1] != '\n';
}

void out_str(const char *s)
{
    out_text(s, strlen(s));
}

void out_printf(const char *fmt, ...)
{
    char small[512];
    va_list ap;
    va_start(ap, fmt);
    size_t n = vformat(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < sizeof small) {
        out_text(small, n);
        return;
    }
    /* A length of 512 or more means small was cut, so the text is formatted again; the first pass
       used up ap, hence the second va_start. */
    char *big = arena_alloc(n + 1);
    va_start(ap, fmt);
    vformat(big, n + 1, fmt, ap);
    va_end(ap);
    out_text(big, n);
}

void out_start_line(void)
{
    if (open_line)
        write_all(output_fd, "\n", 1);
    open_line = false;
}

void out_mark(const char *s)
{
    if (!open_line)
        write_all(output_fd, s, strlen(s));
}

void out_line(const char *s)
{
    /* Inside a capture the line joins the captured text, so the console's open line stays as it
       is. */
    if (depth == 0)
        out_start_line();
    out_str(s);
}

void out_linef(const char *fmt, ...)
{
    char small[512];
    va_list ap;
    va_start(ap, fmt);
    size_t n = vformat(small, sizeof small, fmt, ap);
    va_end(ap);
    char *s = small;
    if (n >= sizeof small) {
        s = arena_alloc(n + 1);
        va_start(ap, fmt);
        vformat(s, n + 1, fmt, ap);
        va_end(ap);
    }
    out_line(s);
}

void out_errf(const char *fmt, ...)
{
    char small[1024];
    va_list ap;
    va_start(ap, fmt);
    size_t n = vformat(small, sizeof small, fmt, ap);
    va_end(ap);
    out_start_line();
    /* Longer messages are cut to 1023 bytes. */
    write_all(output_fd, small, n < sizeof small ? n : sizeof small - 1);
}

void capture_begin(void)
{
    if (depth == MAX_CAPTURES)
        fail("command substitution nested too deeply");
    captures[depth++] = text_new();
}

struct text capture_end(void)
{
    return captures[--depth];
}

void capture_reset(void)
{
    depth = 0;
}
