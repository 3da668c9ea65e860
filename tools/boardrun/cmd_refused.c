/* Commands of the emulated console that need its control of the kernel: virtual time, injected
 * allocation failures, user faults. The real kernel gives no such control, so the runner refuses
 * them (a scenario that needs one does not run on the board). */

#include "commands.h"
#include "fail.h"

static int needs_virtual_time(struct invocation *call)
{
    fail("%s: needs the emulated board's virtual time; the real kernel's clock is its own",
         call->args[0]);
}

static int needs_fault_injection(struct invocation *call)
{
    fail("%s: needs the emulated board's injected kmalloc failures", call->args[0]);
}

static int needs_user_faults(struct invocation *call)
{
    fail("%s: needs the emulated board's user faults", call->args[0]);
}

static int emulated_only(struct invocation *call)
{
    fail("%s: a command of the emulated console only", call->args[0]);
}

static const struct command commands[] = {
    {"sleep", "sleep SECONDS|Nms", WHERE_SHELL, needs_virtual_time},
    {"tick", "tick [N]", WHERE_SHELL, needs_virtual_time},
    {"date", "date [-s TIME]", WHERE_SHELL, needs_virtual_time},
    {"clock", "clock", WHERE_SHELL, needs_virtual_time},
    {"timers", "timers", WHERE_SHELL, needs_virtual_time},
    {"fail", "fail kmalloc [N] [MODULE] | fail off", WHERE_SHELL, needs_fault_injection},
    {"faults", "faults", WHERE_SHELL, needs_user_faults},
    {"resolve", "resolve [PROC] [fail]", WHERE_SHELL, needs_user_faults},
    {"help", "help [COMMAND]...", WHERE_SHELL, emulated_only},
};

const struct command_group refused_commands = {commands, sizeof commands / sizeof commands[0]};
