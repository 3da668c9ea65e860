#ifndef BOARDRUN_SESSION_H
#define BOARDRUN_SESSION_H

/* One scenario's session, as the console keeps it: variables and options, the running of a command
 * line from its words to the board settling after it, and what is shown then. */

#include <stdbool.h>
#include <stddef.h>

struct options {
    bool log;       /* show the kernel log lines each command produced */
    bool dump;      /* hex dump of every buffer a system call read or wrote */
    bool echo;      /* show each command line, after the prompt, before it runs */
    size_t strsize; /* data shown of a buffer before "..." */
};

extern struct options options;
extern int last_status;
extern bool exit_requested;
extern int exit_status;
/* Kernel bug reports seen in the scenario's log: a run that saw any ends with status 1. */
extern int bug_reports;

/* A fresh session: no variables, default options, the shell's own process "sh". */
void session_begin(void);
/* Runs one line: words, substitutions, the command; then lets the board settle and shows what
 * happened meanwhile. A script error ends it (fail). */
void run_line(const char *line);
/* The standard output of a command, for $(command). */
const char *capture_command(const char *line);

const char *variable(const char *name);
void set_variable(const char *name, const char *value);
void unset_variable(const char *name);
/* Calls fn for each variable, in order of name. */
void each_variable(void (*fn)(const char *name, const char *value));

/* After a command: the board settles, then log lines, calls that ended and deaths are shown. */
void session_report(void);
/* The kernel log lines completed since the last call, when they are to be shown (set log on,
 * or a bug report among them). */
void show_kernel_log(void);

#endif
