/* Module commands as busybox has them: insmod, rmmod, lsmod. */

#include "abi.h"
#include "channel.h"
#include "commands.h"
#include "errnos.h"
#include "fail.h"
#include "lib.h"
#include "modfiles.h"
#include "output.h"
#include "process_calls.h"
#include "processes.h"
#include "sys.h"

/* busybox's words for the errors of init_module and delete_module. */
static const char *module_error(long err)
{
    switch (err) {
    case ENOEXEC:
        return "invalid module format";
    case ENOENT:
        return "unknown symbol in module, or unknown parameter";
    case ESRCH:
        return "module has wrong symbol version";
    case ENOSYS:
        return "kernel does not support requested operation";
    }
    return errno_text((int)err);
}

static int insmod(struct invocation *call)
{
    if (call->argc < 2)
        usage_error(call);
    const char *given = call->args[1];
    const uint8_t *image = NULL;
    /* insmod reads the file itself before the kernel sees it. */
    long size = module_file(given, &image);
    if (size < 0) {
        out_errf("insmod: can't insert '%s': %s\n", given, error_text(size));
        return 1;
    }
    struct text params = text_new();
    for (size_t i = 2; i < call->argc; i++) {
        if (i > 2)
            text_addc(&params, ' ');
        text_adds(&params, call->args[i]);
    }
    struct process *p = call->process;
    check_idle(p, "insmod");
    uint8_t *slot = process_slot(p);
    size_t at = ((size_t)size + 7) & ~(size_t)7;
    if (at + params.len + 1 > SLOT_SIZE)
        fail("insmod: %s is more than a process's slot holds", given);
    memcpy(slot, image, (size_t)size);
    memcpy(slot + at, params.s, params.len + 1);
    long result = step_call(p, "insmod", SYS_init_module, (long)(uintptr_t)slot, size,
                            (long)(uintptr_t)(slot + at), 0);
    process_command_done(p);
    if (result < 0) {
        out_errf("insmod: can't insert '%s': %s\n", given, module_error(-result));
        return 1;
    }
    return 0;
}

static int rmmod(struct invocation *call)
{
    if (call->argc < 2)
        usage_error(call);
    for (size_t i = 1; i < call->argc; i++) {
        /* A file name gives its module: no directory, no ".ko", '-' read as '_'. */
        const char *base = call->args[i];
        for (const char *c = base; *c; c++)
            if (*c == '/')
                base = c + 1;
        char *name = arena_strdup(base, strlen(base));
        size_t len = strlen(name);
        if (len > 3 && str_eq(name + len - 3, ".ko"))
            name[len - 3] = '\0';
        for (char *c = name; *c; c++)
            if (*c == '-')
                *c = '_';
        struct process *p = call->process;
        check_idle(p, "rmmod");
        long result = step_path_call(p, "rmmod", SYS_delete_module, name, O_NONBLOCK | O_EXCL, 0);
        process_command_done(p);
        if (result < 0) {
            out_errf("rmmod: can't unload module '%s': %s\n", name, module_error(-result));
            return 1;
        }
    }
    return 0;
}

/* One line of /proc/modules: "name size refcount users, state address". */
static void lsmod_line(struct text *out, char *line)
{
    char *field[4] = {NULL, NULL, NULL, NULL};
    int n = 0;
    for (char *c = line; *c && n < 4;) {
        while (*c == ' ')
            c++;
        field[n++] = c;
        while (*c && *c != ' ')
            c++;
        if (*c)
            *c++ = '\0';
    }
    if (n < 4)
        return;
    /* Users "a,b," or "-": busybox shows them without the last comma. */
    char *users = field[3];
    size_t ulen = strlen(users);
    if (str_eq(users, "-"))
        users[0] = '\0';
    else if (ulen > 0 && users[ulen - 1] == ',')
        users[ulen - 1] = '\0';
    struct text l = text_new();
    text_addf(&l, "%-19s %8s %2s %s", field[0], field[1], field[2], users);
    while (l.len > 0 && l.s[l.len - 1] == ' ')
        l.s[--l.len] = '\0';
    text_adds(out, l.s);
    text_addc(out, '\n');
}

static int lsmod(struct invocation *call)
{
    if (call->argc != 1)
        usage_error(call);
    char *modules = NULL;
    if (read_whole_file("/proc/modules", &modules) < 0)
        modules = "";
    struct text out = text_of("Module                  Size  Used by\n");
    for (char *line = modules; *line;) {
        char *end = strchr(line, '\n');
        if (end)
            *end = '\0';
        lsmod_line(&out, line);
        if (!end)
            break;
        line = end + 1;
    }
    out_text(out.s, out.len);
    return 0;
}

static const struct command commands[] = {
    {"insmod", "insmod FILE [NAME=VALUE]...", WHERE_PROCESS, insmod},
    {"rmmod", "rmmod NAME...", WHERE_PROCESS, rmmod},
    {"lsmod", "lsmod", WHERE_SHELL, lsmod},
};

const struct command_group module_commands = {commands, sizeof commands / sizeof commands[0]};
