/*
 * Looks up commands by name across all groups and reads their numeric arguments, ending in a usage
 * error when one is absent.
 */
#include "commands.h"

#include "fail.h"
#include "lib.h"
#include "numbers.h"

static const struct command_group *const groups[] = {
    &shell_commands, &module_commands,  &modinfo_commands, &modprobe_commands, &file_commands,
    &log_commands,   &process_commands, &syscall_commands, &refused_commands,
};

const struct command *find_command(const char *name)
{
    /* Groups are searched in the order listed, so a name present in two of them would resolve to
       the earlier. */
    for (size_t g = 0; g < sizeof groups / sizeof groups[0]; g++)
        for (size_t i = 0; i < groups[g]->count; i++)
            if (str_eq(name, groups[g]->commands[i].name))
                return &groups[g]->commands[i];
    return NULL;
}

void usage_error(const struct invocation *call)
{
    const struct command *c = find_command(call->args[0]);
    /* A name found in no group is printed itself in place of a synopsis. */
    fail("usage: %s", c ? c->synopsis : call->args[0]);
}

long long number_argument(const struct invocation *call, size_t i, const char *what, long long min,
                          long long max)
{
    /* Checked first because args[argc] is the NULL that ends the list. */
    if (i >= call->argc)
        usage_error(call);
    long long value = 0;
    if (!parse_integer(call->args[i], &value, min, max))
        fail("%s: bad %s '%s'", call->args[0], what, call->args[i]);
    return value;
}

unsigned u32_argument(const struct invocation *call, size_t i, const char *what)
{
    if (i >= call->argc)
        usage_error(call);
    uint32_t value = 0;
    if (!parse_u32(call->args[i], &value))
        fail("%s: bad %s '%s'", call->args[0], what, call->args[i]);
    return value;
}
