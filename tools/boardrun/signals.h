#ifndef BOARDRUN_SIGNALS_H
#define BOARDRUN_SIGNALS_H

/* The board's signals by name: "SIGUSR1" is 16 on MIPS. */

/* "SIGUSR1", or "SIG40" for one without a name. */
const char *signal_name(int number);
/* A name with or without "SIG", or a number; 0 when it is none. */
int signal_by_name(const char *name);

#endif
