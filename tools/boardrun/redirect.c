/*
 * Stores output a command has already produced by having the given process open, write and close
 * the file itself, one step at a time, then turns the results into a shell status.
 */
#include "redirect.h"

#include "abi.h"
#include "errnos.h"
#include "fail.h"
#include "lib.h"
#include "output.h"
#include "process_calls.h"
#include "processes.h"

int write_to_file(struct process *p, const char *path, bool append, const char *text, size_t n)
{
    check_idle(p, "sh");
    int flags = O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
    long opened = step_open(p, "sh", path, flags, 0666);
    /* With n equal to 0 the loop never runs and this stays 0, so an empty text still creates or
       empties the file and returns 0. */
    long written = 0;
    if (opened >= 0) {
        /* As the shell's full write: on until everything is written or the write fails. */
        for (size_t done = 0; done < n; done += (size_t)written) {
            written = step_write(p, "sh", (int)opened, text + done, n - done);
            if (written <= 0)
                break;
        }
        step_close(p, "sh", (int)opened);
    }
    process_command_done(p);
    if (opened < 0) {
        out_errf("sh: can't create %s: %s\n", path, error_text(opened));
        return 1;
    }
    if (written < 0) {
        out_errf("sh: write error: %s\n", error_text(written));
        return 1;
    }
    return 0;
}
