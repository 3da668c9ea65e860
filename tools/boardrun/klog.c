#include "klog.h"

#include "abi.h"
#include "lib.h"
#include "sys.h"

/* The board's log buffer is 32 KiB. */
#define LOG_SIZE (32u << 10)

/* A line the kernel has not ended yet: in the log already, it is shown as it is so far, and what
 * is added to it later when it comes, with the line's level. */
static char partial[1024];
static size_t partial_len;
static size_t partial_shown;

static size_t level_len(void)
{
    return partial_len >= 3 && partial[0] == '<' && partial[2] == '>' ? 3 : 0;
}

/* The part of the line not shown yet, as a line of its own. */
static void add_unshown(struct text *out)
{
    if (partial_len <= partial_shown || partial_len == level_len())
        return;
    if (partial_shown > 0) {
        text_add(out, partial, level_len());
        text_add(out, partial + partial_shown, partial_len - partial_shown);
    } else {
        text_add(out, partial, partial_len);
    }
    text_addc(out, '\n');
    partial_shown = partial_len;
}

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
            add_unshown(out);
            partial_len = 0;
            partial_shown = 0;
        }
    }
    add_unshown(out);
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
    partial_shown = 0;
}
