#ifndef BOARDRUN_SCRIPT_H
#define BOARDRUN_SCRIPT_H

#include <stdbool.h>

/* Running a scenario: its lines in a fresh session, a backslash at a line's end continuing it, a
 * console error ending it with status 2 and naming the script and line; then the session's end,
 * as the emulated console ends a run. */

/* Runs the text of the script called name; returns the run's exit status: 0, 1 when the kernel
 * reported a bug, 2 on an error of the console, or the status given to exit. *clean says whether
 * the board could be brought back to how it booted: every process ended, every module unloaded,
 * no kernel bug reported. */
int run_script(const char *name, const char *text, bool *clean);

#endif
