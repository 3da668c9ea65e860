#ifndef BOARDRUN_KLOG_H
#define BOARDRUN_KLOG_H

/* The kernel's log, read as dmesg reads it (syslog(2)): the lines completed since the last look,
 * each as the kernel stored it, "<6>text". */

#include <stdbool.h>

#include "text.h"

/* Adds the lines completed since the last call to out, each with its newline; true when one of
 * them is the report of a kernel bug (BUG:, a warning with a backtrace, an oops). */
bool klog_take_new(struct text *out, int *bug_reports);
/* The whole log since it was last cleared. */
void klog_read_all(struct text *out);
/* Forgets what the log holds: dmesg -c, and between scenarios. */
void klog_clear(void);

#endif
