#ifndef BOARDRUN_STRACE_H
#define BOARDRUN_STRACE_H

/* System calls shown the way strace shows them:
 *   read(3, "hello", 64) = 5
 *   read(3, <unfinished ...>            a call that went on in the background
 *   <... read resumed>"hello", 64) = 5  and its end
 *   open("/dev/x", O_RDONLY) = -1 ENOENT (No such file or directory) */

#include <stdbool.h>

/* What is known of a call when it starts; it outlives the command line that made it. */
struct call_text {
    char name[16];
    char in[2048];      /* the arguments known when the call starts, joined by ", " */
    char first_in[256]; /* the first of them */
    bool has_out;       /* arguments follow that are known once it returned (a buffer it filled) */
};

/* Adds an argument known when the call starts. */
void call_text_arg(struct call_text *c, const char *arg);

/* " = 5", " = -1 EAGAIN (Resource temporarily unavailable)", or " = ? ERESTARTSYS (...)" for a
 * restart code that should never have left the kernel. */
const char *result_text(long result);

/* out: the arguments known once it returned, joined (or ""); update: what the call made of a
 * record argument, right after the arguments (" => {rx_packets=2, ...}", or ""); note: shown
 * after the result (or ""). The lines have no newline. */
const char *call_line(const struct call_text *c, const char *out, const char *update,
                      const char *note, long result);
const char *unfinished_line(const struct call_text *c);
/* A call still in the kernel, with what is known of it: "read(3, ...)". */
const char *in_flight_line(const struct call_text *c);
const char *resumed_line(const struct call_text *c, const char *out, const char *update,
                         const char *note, long result);
/* The end of a call whose process was killed in it: "<... read resumed> <unfinished ...>) = ?". */
const char *interrupted_line(const struct call_text *c);

#endif
