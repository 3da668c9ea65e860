/* The shell's own commands: echo, variables, options, exit. */

#include "abi.h"
#include "commands.h"
#include "escape.h"
#include "fail.h"
#include "lib.h"
#include "numbers.h"
#include "output.h"
#include "processes.h"
#include "session.h"

/* Handles text output, the runner's options and variables, and leaving the shell or a process. set
   with no arguments prints the options and then the variables; with two it changes one field of
   the shared options. Bad input ends a command through usage_error or fail. exit takes two ways:
   in the shell it records the request in exit_requested and exit_status, and in another process it
   makes that process end itself with a system call. */
static int echo(struct invocation *call)
{
    bool newline = true, escapes = false;
    size_t i = 1;
    /* Like busybox echo: leading -n and -e (or both, -ne) are options, anything else is text. */
    for (; i < call->argc; i++) {
        const char *a = call->args[i];
        if (a[0] != '-' || !a[1])
            break;
        bool option = true;
        /* A word counts as options only if it is made up of n and e throughout: "-ne" is taken,
           while "-nx" and a lone "-" are printed as text and end the options. */
        for (const char *c = a + 1; *c; c++)
            option = option && (*c == 'n' || *c == 'e');
        if (!option)
            break;
        /* Options add up over several words, so "-n -e" has the same effect as "-ne". */
        newline = newline && !strchr(a, 'n');
        escapes = escapes || strchr(a, 'e');
    }
    struct text text = text_new();
    for (size_t first = i; i < call->argc; i++) {
        if (i > first)
            text_addc(&text, ' ');
        text_adds(&text, call->args[i]);
    }
    /* Escapes are decoded after the words are joined and before the newline is added, so the
       newline is not part of what unescape reads. */
    if (escapes) {
        struct text decoded = text_new();
        if (!unescape(text.s, &decoded))
            fail("echo: bad escape in '%s'", text.s);
        text = decoded;
    }
    if (newline)
        text_addc(&text, '\n');
    out_text(text.s, text.len);
    return 0;
}

static bool on_off(const char *value, const struct invocation *call)
{
    if (str_eq(value, "on"))
        return true;
    if (str_eq(value, "off"))
        return false;
    /* usage_error does not return, so no value is needed here. */
    usage_error(call);
}

static void show_variable(const char *name, const char *value)
{
    out_printf("%s=%s\n", name, value);
}

static int set(struct invocation *call)
{
    if (call->argc == 1) {
        out_printf("log %s\n", options.log ? "on" : "off");
        out_printf("dump %s\n", options.dump ? "on" : "off");
        out_printf("echo %s\n", options.echo ? "on" : "off");
        out_printf("strsize %zu\n", options.strsize);
        /* A fixed line, since "set clock" is always refused below. */
        out_str("clock real\n");
        each_variable(show_variable);
        return 0;
    }
    if (call->argc != 3)
        usage_error(call);
    const char *option = call->args[1], *value = call->args[2];
    if (str_eq(option, "log")) {
        options.log = on_off(value, call);
    } else if (str_eq(option, "dump")) {
        options.dump = on_off(value, call);
    } else if (str_eq(option, "echo")) {
        options.echo = on_off(value, call);
    } else if (str_eq(option, "strsize")) {
        long long n = 0;
        /* Sizes from 0 to 1048576 are accepted, and the option keeps its old value when parsing
           fails. */
        if (!parse_integer(value, &n, 0, 1 << 20))
            fail("set: bad string size '%s'", value);
        options.strsize = (size_t)n;
    } else if (str_eq(option, "clock")) {
        fail("set clock: the real kernel's clock is its own; only the emulated board's is the "
             "console's to stop");
    } else {
        fail("set: unknown option '%s'", option);
    }
    return 0;
}

static int unset(struct invocation *call)
{
    if (call->argc < 2)
        usage_error(call);
    for (size_t i = 1; i < call->argc; i++)
        unset_variable(call->args[i]);
    return 0;
}

static int exit_command(struct invocation *call)
{
    if (call->argc > 2)
        usage_error(call);
    /* Without an argument the status of the last command is used, as in a shell. */
    long long status = last_status;
    /* A given status must lie in 0 to 255, the range that fits in the eight bits a parent gets
       from wait. */
    if (call->argc == 2 && !parse_integer(call->args[1], &status, 0, 255))
        fail("exit: bad status '%s'", call->args[1]);
    int code = (int)status;
    /* A process other than the shell has to leave through its own exit_group, which ends all its
       threads. The call is described as "exit" with its code in c, while r carries the actual
       number and argument. */
    if (call->process != process_shell()) {
        struct call c = {0};
        copy_string(c.text.name, sizeof c.text.name, "exit");
        call_text_arg(&c.text, arena_printf("%d", code));
        struct request r = {.kind = REQUEST_CALL, .nr = SYS_exit_group};
        r.args[0] = code;
        return process_call(call->process, &c, &r, false);
    }
    /* For the shell nothing ends here: the flag and status are set and the command returns
       normally. */
    exit_requested = true;
    exit_status = code;
    return code;
}

static const struct command commands[] = {
    {"echo", "echo [-n] [-e] [TEXT]...", WHERE_PROCESS, echo},
    {"set", "set [log|dump|echo on|off] [strsize N]", WHERE_SHELL, set},
    {"unset", "unset NAME...", WHERE_SHELL, unset},
    {"exit", "exit [STATUS]", WHERE_PROCESS, exit_command},
};

const struct command_group shell_commands = {commands, sizeof commands / sizeof commands[0]};
