#ifndef BOARDRUN_COMMANDS_H
#define BOARDRUN_COMMANDS_H

/* The console's commands, in groups; each group lives in a file of its own (cmd_*.c). */

#include <stdbool.h>
#include <stddef.h>

#include "words.h"

struct process;

struct invocation {
    const char *args[MAX_TOKENS + 1]; /* args[0] is the command's name */
    size_t argc;
    struct process *process;     /* where it runs: the named process, or the shell's own */
    const char *result_variable; /* NAME of "NAME = command ...", for a system call's result */
    bool background;
};

enum where {
    WHERE_SHELL,   /* the console itself: no process prefix */
    WHERE_PROCESS, /* runs in a process: "NAME: command", the shell's own without a prefix */
    WHERE_SYSCALL, /* a system call of a process: "NAME: [VAR =] call ... [&]" */
};

struct command {
    const char *name;
    const char *synopsis; /* "insmod FILE [NAME=VALUE]..." */
    enum where where;
    /* Returns the command's status: 0 on success; a script error fails. */
    int (*run)(struct invocation *call);
};

struct command_group {
    const struct command *commands;
    size_t count;
};

extern const struct command_group shell_commands;    /* cmd_shell.c: echo, set, unset, exit */
extern const struct command_group module_commands;   /* cmd_modules.c: insmod, rmmod, lsmod */
extern const struct command_group modinfo_commands;  /* cmd_modinfo.c: modinfo */
extern const struct command_group modprobe_commands; /* cmd_modprobe.c: modprobe */
extern const struct command_group file_commands;     /* cmd_files.c: mknod, rm, mkdir, ls, cat */
extern const struct command_group log_commands;      /* cmd_log.c: dmesg */
extern const struct command_group process_commands;  /* cmd_processes.c: proc, kill, trap ... */
extern const struct command_group syscall_commands;  /* cmd_syscalls.c: open, read, write ... */
extern const struct command_group refused_commands;  /* cmd_refused.c: what needs the emulator */

const struct command *find_command(const char *name);

/* The usage error of a command: "usage: insmod FILE [NAME=VALUE]...". */
__attribute__((noreturn)) void usage_error(const struct invocation *call);

/* Reading a command's arguments, with errors that name the command and the bad word. */
long long number_argument(const struct invocation *call, size_t i, const char *what, long long min,
                          long long max);
unsigned u32_argument(const struct invocation *call, size_t i, const char *what);

#endif
