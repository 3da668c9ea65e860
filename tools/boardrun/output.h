#ifndef BOARDRUN_OUTPUT_H
#define BOARDRUN_OUTPUT_H

/* The console's text: a command's output (or the capture of a $(...) or a redirection), the
 * console's own lines, errors. Everything goes to the serial console, where the host reads it.
 * Output a command leaves without its final newline is ended before the console's next line. */

#include <stddef.h>

#include "text.h"

/* Where the text goes: the runner's own open file of the console. */
extern int output_fd;

void write_all(int fd, const char *s, size_t n);

/* A command's output, as it is. */
void out_text(const char *s, size_t n);
void out_str(const char *s);
void out_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
/* A line of the console's own (strace lines, log lines, reports): it starts a line. */
void out_line(const char *s);
void out_linef(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
/* An error: on a line of its own, never captured. */
void out_errf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
/* A line for the host, outside the console's text (the host takes it out): written only between
 * the console's lines, so that it splits none. */
void out_mark(const char *s);
/* Ends the line the output left open, if any. */
void out_start_line(void);

/* While a capture is open, a command's output goes into it; captures nest. */
void capture_begin(void);
/* The captured text, in the arena (it may hold NUL bytes). */
struct text capture_end(void);
/* Drops every open capture (after a script error). */
void capture_reset(void);

#endif
