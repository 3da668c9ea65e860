#ifndef BOARDRUN_ERRNOS_H
#define BOARDRUN_ERRNOS_H

/* The board's error numbers by name, with the texts the C library gives them. */

/* "EAGAIN", or "ERRNO_600" for a number the board does not have. */
const char *errno_name(int number);
/* "Resource temporarily unavailable", or "Unknown error 600". */
const char *errno_text(int number);
/* The text of a call's negative result: "Bad address" for -EFAULT. */
const char *error_text(long result);

#endif
