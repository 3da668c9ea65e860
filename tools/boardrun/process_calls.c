/*
 * Makes system calls inside a board process by sending it a request through process_step and
 * waiting for the answer. Paths and data travel in the process's single slot, so each call that
 * fills it overwrites what the last one left.
 */
#include "process_calls.h"

#include "abi.h"
#include "channel.h"
#include "fail.h"
#include "lib.h"
#include "processes.h"

long step_call(struct process *p, const char *what, int nr, long a0, long a1, long a2, long a3)
{
    struct request r = {.kind = REQUEST_CALL, .nr = nr};
    r.args[0] = (int32_t)a0;
    r.args[1] = (int32_t)a1;
    r.args[2] = (int32_t)a2;
    r.args[3] = (int32_t)a3;
    /* No descriptor is passed along (-1); if the process ends without answering, the result is
       -ESRCH. */
    return process_step(p, what, &r, -1);
}

static long path_in_slot(struct process *p, const char *path)
{
    size_t n = strlen(path);
    /* The final NUL must fit too, so the longest path is SLOT_SIZE - 1 bytes. */
    if (n + 1 > SLOT_SIZE)
        fail("%s: path too long", path);
    uint8_t *slot = process_slot(p);
    memcpy(slot, path, n + 1);
    return (long)(uintptr_t)slot;
}

long step_path_call(struct process *p, const char *what, int nr, const char *path, long a1, long a2)
{
    return step_call(p, what, nr, path_in_slot(p, path), a1, a2, 0);
}

long step_open(struct process *p, const char *what, const char *path, int flags, unsigned mode)
{
    return step_path_call(p, what, SYS_open, path, flags, (long)mode);
}

long step_read(struct process *p, const char *what, int fd, size_t n, const uint8_t **data)
{
    uint8_t *slot = process_slot(p);
    /* Use the data before the next call that fills the slot. */
    if (n > SLOT_SIZE)
        n = SLOT_SIZE;
    *data = slot;
    return step_call(p, what, SYS_read, fd, (long)(uintptr_t)slot, (long)n, 0);
}

long step_write(struct process *p, const char *what, int fd, const void *data, size_t n)
{
    uint8_t *slot = process_slot(p);
    /* At most SLOT_SIZE bytes go out per call, so a caller with more must continue from the
       returned count. */
    if (n > SLOT_SIZE)
        n = SLOT_SIZE;
    memcpy(slot, data, n);
    return step_call(p, what, SYS_write, fd, (long)(uintptr_t)slot, (long)n, 0);
}

long step_close(struct process *p, const char *what, int fd)
{
    return step_call(p, what, SYS_close, fd, 0, 0, 0);
}
