/* Module commands as busybox has them: insmod, rmmod, lsmod. */

#include "abi.h"
#include "channel.h"
#include "commands.h"
#include "errnos.h"
#include "fail.h"
#include "lib.h"
#include "loaded_modules.h"
#include "modfiles.h"
#include "module_words.h"
#include "output.h"
#include "process_calls.h"
#include "processes.h"
#include "sys.h"

/* Inserts, removes and lists kernel modules. insmod and rmmod have the calling process make the
   system call, between check_idle and process_command_done, and turn a negative result into a
   message and status 1. lsmod leaves the process alone and formats what loaded_modules returns.
   For insmod the image and its parameters travel together in the process's slot, so both must fit
   there at once. */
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
    /* Rounds the image size up to a multiple of 8 for the parameters' place: 2001 gives 2008. */
    size_t at = ((size_t)size + 7) & ~(size_t)7;
    if (at + params.len + 1 > SLOT_SIZE)
        fail("insmod: %s is more than a process's slot holds", given);
    memcpy(slot, image, (size_t)size);
    memcpy(slot + at, params.s, params.len + 1);
    long result = step_call(p, "insmod", SYS_init_module, (long)(uintptr_t)slot, size,
                            (long)(uintptr_t)(slot + at), 0);
    process_command_done(p);
    if (result < 0) {
        /* Unlike modprobe, a module that is already loaded is an error here, because -EEXIST gets
           no exception. */
        out_errf("insmod: can't insert '%s': %s\n", given, module_error(-result));
        return 1;
    }
    return 0;
}

/* Names are taken one at a time and the first failure ends the command: modules before it stay
   unloaded, those after it are not tried. */
static int rmmod(struct invocation *call)
{
    if (call->argc < 2)
        usage_error(call);
    for (size_t i = 1; i < call->argc; i++) {
        /* A file name gives its module: no directory, no ".ko", '-' read as '_'. */
        const char *name = module_name(call->args[i]);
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

static int lsmod(struct invocation *call)
{
    if (call->argc != 1)
        usage_error(call);
    struct loaded_module *modules = NULL;
    size_t n = loaded_modules(&modules);
    struct text out = text_of("Module                  Size  Used by\n");
    for (size_t i = 0; i < n; i++) {
        struct text users = text_new();
        for (size_t u = 0; u < modules[i].nusers; u++)
            text_addf(&users, "%s%s", u ? "," : "", modules[i].users[u]);
        struct text l = text_new();
        /* Name padded to 19, a space and size in 8 put the end of the size at column 28, under the
           end of "Size" in the heading. */
        text_addf(&l, "%-19s %8s %2s %s", modules[i].name, modules[i].size, modules[i].refcount,
                  users.s);
        /* With no users the format leaves a space at the end of the line; trimming also keeps len
           in step with the shortened string. */
        while (l.len > 0 && l.s[l.len - 1] == ' ')
            l.s[--l.len] = '\0';
        text_addf(&out, "%s\n", l.s);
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
