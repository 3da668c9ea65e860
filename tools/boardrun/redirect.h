#ifndef BOARDRUN_REDIRECT_H
#define BOARDRUN_REDIRECT_H

/* COMMAND > FILE and >> FILE: the process writes the command's output to a file of the board,
 * as the shell does; errors as ash shows them. Returns the status: 1 when it failed. */

#include <stdbool.h>
#include <stddef.h>

struct process;

int write_to_file(struct process *p, const char *path, bool append, const char *text, size_t n);

#endif
