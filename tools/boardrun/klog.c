#include "klog.h"

#include "abi.h"
#include "lib.h"
#include "sys.h"

/* The board's log buffer is 32 KiB. */
#define LOG_SIZE (32u << 10)

/* A line the kernel has not ended yet: it is shown once it is complete. */
static char partial[1024];
static size_t partial_len;

static bool bug_line(const char *line)
{
    const char *text = line;
    if (text[0] == '<' && text[1] && text[2] == '>')
        text += 3;
    return starts_with(text, "BUG: ") || starts_with(text, "kernel BUG at ") ||
           starts_with(text, "WARNING: at ") || starts_with(text, "Unable to handle kernel") ||
           starts_with(text, "Oops");
}

bool klog_take_new(struct text *out, int *bug_reports)
{
    static char buf[LOG_SIZE];
    bool bug = false;
    for (;;) {
        long unread = sys_syslog(SYSLOG_SIZE_UNREAD, NULL, 0);
        if (unread <= 0)
            break;
        long n = sys_syslog(SYSLOG_READ, buf, (int)sizeof buf);
        if (n <= 0)
            break;
        for (long i = 0; i < n; i++) {
            if (buf[i] != '\n') {
                if (partial_len < sizeof partial - 1)
                    partial[partial_len++] = buf[i];
                continue;
            }
            partial[partial_len] = '\0';
            if (bug_line(partial)) {
                bug = true;
                (*bug_reports)++;
            }
            text_add(out, partial, partial_len);
            text_addc(out, '\n');
            partial_len = 0;
        }
    }
    return bug;
}

void klog_read_all(struct text *out)
{
    static char buf[LOG_SIZE];
    long n = sys_syslog(SYSLOG_READ_ALL, buf, (int)sizeof buf);
    if (n > 0)
        text_add(out, buf, (size_t)n);
}

void klog_clear(void)
{
    sys_syslog(SYSLOG_CLEAR, NULL, 0);
    struct text ignored = text_new();
    int bugs = 0;
    klog_take_new(&ignored, &bugs);
    partial_len = 0;
}
