/*
 * Formats the message into static storage before the jump abandons the caller's stack frame.
 */
#include "fail.h"

#include "format.h"

void *fail_landing[5];
char fail_message[1024];

void fail(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vformat(fail_message, sizeof fail_message, fmt, ap);
    va_end(ap);
    __builtin_longjmp(fail_landing, 1);
}
