#ifndef BOARDRUN_PROCESS_CALLS_H
#define BOARDRUN_PROCESS_CALLS_H

/* The system calls a board command makes in its process (cat's open, read and close; insmod's
 * init_module ...), with their strings and data in the process's slot. Each is a step of the
 * command named by what: a script error when it stays blocked in the kernel. */

#include <stddef.h>
#include <stdint.h>

struct process;

long step_call(struct process *p, const char *what, int nr, long a0, long a1, long a2, long a3);
/* A call whose first argument is a path: nr(path, a1, a2). */
long step_path_call(struct process *p, const char *what, int nr, const char *path, long a1,
                    long a2);
long step_open(struct process *p, const char *what, const char *path, int flags, unsigned mode);
/* Reads at most n bytes; *data points at them in the slot. */
long step_read(struct process *p, const char *what, int fd, size_t n, const uint8_t **data);
long step_write(struct process *p, const char *what, int fd, const void *data, size_t n);
long step_close(struct process *p, const char *what, int fd);

#endif
