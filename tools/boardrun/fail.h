#ifndef BOARDRUN_FAIL_H
#define BOARDRUN_FAIL_H

/* Errors of the console: a bad command, a bad argument, a call that blocked without '&'. One ends
 * the script, as it ends a script of the emulated console ("name.tsh:12: message"). */

/* Where fail() lands: the line runner sets it up with __builtin_setjmp. */
extern void *fail_landing[5];
/* The message of the last error. */
extern char fail_message[1024];

__attribute__((noreturn, format(printf, 1, 2))) void fail(const char *fmt, ...);

#endif
