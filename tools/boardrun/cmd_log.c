/* The kernel log: dmesg. */

#include "abi.h"
#include "commands.h"
#include "klog.h"
#include "lib.h"
#include "output.h"
#include "sys.h"

/* Prints the kernel log line by line from a copy taken in one go. Without -r, the level mark at
   the start of a line is left out. */
static int dmesg(struct invocation *call)
{
    bool clear = false, raw = false;
    for (size_t i = 1; i < call->argc; i++) {
        if (str_eq(call->args[i], "-c"))
            clear = true;
        else if (str_eq(call->args[i], "-r"))
            raw = true;
        else
            usage_error(call);
    }
    struct text log = text_new();
    klog_read_all(&log);
    struct text out = text_new();
    for (char *line = log.s; *line;) {
        char *end = strchr(line, '\n');
        size_t n = end ? (size_t)(end - line) : strlen(line);
        const char *text = line;
        /* "<6>ready" prints as "ready"; the length test keeps the look at line[2] within the line.
           An unended line of just "<6>" leaves nothing to show and is dropped below. */
        if (!raw && n >= 3 && line[0] == '<' && line[2] == '>')
            text += 3;
        /* A line the kernel has not ended yet is shown too, ended as dmesg ends its output. */
        if (end || line + n > text) {
            text_add(&out, text, (size_t)(line + n - text));
            text_addc(&out, '\n');
        }
        if (!end)
            break;
        line = end + 1;
    }
    out_text(out.s, out.len);
    /* Clearing comes last, so -c still shows the messages it removes. */
    if (clear)
        sys_syslog(SYSLOG_CLEAR, NULL, 0);
    return 0;
}

static const struct command commands[] = {
    {"dmesg", "dmesg [-c] [-r]", WHERE_SHELL, dmesg},
};

const struct command_group log_commands = {commands, sizeof commands / sizeof commands[0]};
