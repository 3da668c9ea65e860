#ifndef BOARDRUN_KLOG_H
#define BOARDRUN_KLOG_H

/* The kernel's log, read as dmesg reads it (syslog(2)): the lines made since the last look, each
 * as the kernel stored it, "<6>text"; of a line not ended yet, what it holds so far. */

#include <stdbool.h>

#include "text.h"

/* Adds the lines made since the last call to out, each with its newline: a line the kernel has
 * not ended yet as it is so far, and the part of such a line that came since it was shown, after
 * its level. True when one of the lines ended is the report of a kernel bug (BUG:, a warning with
 * a backtrace, an oops). */
bool klog_take_new(struct text *out, int *bug_reports);
/* The whole log since it was last cleared. */
void klog_read_all(struct text *out);
/* Forgets what the log holds: dmesg -c, and between scenarios. */
void klog_clear(void);

#endif
