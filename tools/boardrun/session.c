/*
 * Runs scenario lines one at a time against a session held in globals: options, last status, exit
 * request, bug count and a table of variables sorted by name. A line is split into words, during
 * which variables are looked up and substitutions run; the parsed result is then either an
 * assignment or a command, whose output may be captured for a file. After a command the board
 * settles and its news is shown. session_begin must come first, and errors leave through fail,
 * which does not return.
 */
#include "session.h"

#include "command_line.h"
#include "commands.h"
#include "fail.h"
#include "klog.h"
#include "lib.h"
#include "output.h"
#include "processes.h"
#include "redirect.h"
#include "text.h"
#include "words.h"

/* Substitutions nest ($(echo $(cat f))); this many deep is surely a mistake. */
#define MAX_SUBSTITUTION_DEPTH 16
#define MAX_VARIABLES          128

struct options options;
int last_status;
bool exit_requested;
int exit_status;
int bug_reports;

struct variable {
    char name[64];
    char value[4096];
};

static struct variable variables[MAX_VARIABLES];
static size_t nvariables;
static int depth;

void session_begin(void)
{
    options = (struct options){false, false, false, 32};
    last_status = 0;
    exit_requested = false;
    exit_status = 0;
    bug_reports = 0;
    nvariables = 0;
    /* fail jumps out of capture_command past its decrement, so a session that ended in an error
       can leave this above 0. */
    depth = 0;
    process_create("sh", NULL);
}

const char *variable(const char *name)
{
    if (str_eq(name, "?"))
        return arena_printf("%d", last_status);
    for (size_t i = 0; i < nvariables; i++)
        if (str_eq(variables[i].name, name))
            return variables[i].value;
    fail("undefined variable '%s'", name);
}

void set_variable(const char *name, const char *value)
{
    size_t i = 0;
    /* Stops at the first name not less than the new one, which is either the variable itself or
       the place to insert it: with a and c stored, b stops at index 1 and c moves to index 2. */
    while (i < nvariables && strcmp(variables[i].name, name) < 0)
        i++;
    if (i == nvariables || !str_eq(variables[i].name, name)) {
        /* Both limits are checked before the table is shifted, so a refused name leaves it
           unchanged. */
        if (nvariables == MAX_VARIABLES)
            fail("too many variables");
        if (strlen(name) >= sizeof variables[i].name)
            fail("variable name '%s' too long", name);
        memmove(&variables[i + 1], &variables[i], (nvariables - i) * sizeof variables[0]);
        nvariables++;
        copy_string(variables[i].name, sizeof variables[i].name, name);
    }
    if (!copy_string(variables[i].value, sizeof variables[i].value, value))
        fail("value of '%s' too long for the board runner", name);
}

void unset_variable(const char *name)
{
    for (size_t i = 0; i < nvariables; i++)
        if (str_eq(variables[i].name, name)) {
            memmove(&variables[i], &variables[i + 1], (nvariables - i - 1) * sizeof variables[0]);
            nvariables--;
            return;
        }
}

void each_variable(void (*fn)(const char *name, const char *value))
{
    for (size_t i = 0; i < nvariables; i++)
        fn(variables[i].name, variables[i].value);
}

/* Splitting words calls back into capture_command, which parses and runs a line of its own; depth
   bounds this recursion. */
static const struct expansions expand = {variable, capture_command};

static int run_command(const struct command_line *line)
{
    const struct command *command = find_command(line->args[0]);
    if (!command)
        fail("unknown command '%s'", line->args[0]);
    if (command->where == WHERE_SHELL && line->process)
        fail("'%s' is a command of the console, not of a process", line->args[0]);

    struct invocation call = {0};
    for (size_t i = 0; i < line->argc; i++)
        call.args[i] = line->args[i];
    call.argc = line->argc;
    call.result_variable = line->result_variable;
    call.background = line->background;
    call.process = line->process ? process_find(line->process) : process_shell();
    if (!call.process)
        fail("no process '%s'", line->process);
    if (line->result_variable && command->where != WHERE_SYSCALL)
        fail("'%s' has no result to keep in a variable", line->args[0]);
    if (line->background && command->where != WHERE_SYSCALL)
        fail("only a system call runs in the background");
    /* A system call needs a process that has no call under way, while a command that runs in a
       process needs only a living one. */
    if (command->where == WHERE_SYSCALL)
        check_idle(call.process, line->args[0]);
    else if (command->where == WHERE_PROCESS)
        check_alive(call.process, line->args[0]);

    if (!line->redirect)
        return command->run(&call);

    capture_begin();
    int status = command->run(&call);
    struct text text = capture_end();
    /* As in a shell, the file is created (or emptied) even when the command failed. */
    int written = write_to_file(call.process, line->redirect, line->append, text.s, text.len);
    /* The command's own failure wins: status 2 with a failed write gives 2, status 0 with a failed
       write gives 1. */
    return status != 0 ? status : written;
}

static void parse(const char *text, struct command_line *line)
{
    struct token *tokens = arena_alloc(sizeof(struct token) * MAX_TOKENS);
    size_t n = split_words(text, &expand, tokens);
    parse_command_line(tokens, n, line);
}

void run_line(const char *text)
{
    if (options.echo) {
        /* As a transcript: commands after the prompt, comments and blank lines as they are. */
        const char *first = text;
        while (*first == ' ' || *first == '\t')
            first++;
        bool command = *first && *first != '#';
        out_linef("%s%s\n", command ? "~ # " : "", text);
    }
    struct command_line *line = arena_alloc(sizeof *line);
    parse(text, line);
    if (line->argc == 0 && !line->assign_name)
        return;
    /* An assignment does not touch last_status itself, though a substitution in its value has
       already set it. It shows no report either, so what happened meanwhile waits for the next
       one. */
    if (line->assign_name) {
        set_variable(line->assign_name, line->assign_value);
        return;
    }
    last_status = run_command(line);
    session_report();
    out_start_line();
}

const char *capture_command(const char *text)
{
    /* Depths 0 to 15 may enter, so 16 nested substitutions run and the 17th fails. */
    if (depth >= MAX_SUBSTITUTION_DEPTH)
        fail("command substitution nested too deeply");
    depth++;
    capture_begin();
    struct command_line *line = arena_alloc(sizeof *line);
    parse(text, line);
    if (line->assign_name)
        set_variable(line->assign_name, line->assign_value);
    else if (line->argc > 0)
        last_status = run_command(line);
    depth--;
    return capture_end().s;
}

void session_report(void)
{
    settle();
    show_kernel_log();
    processes_report();
}

void show_kernel_log(void)
{
    struct text lines = text_new();
    /* klog_take_new adds to the running total, so comparing with this copy tells whether the new
       lines hold a report. */
    int before = bug_reports;
    klog_take_new(&lines, &bug_reports);
    if (options.log || bug_reports > before) {
        for (char *line = lines.s; *line;) {
            /* Relies on each line taken from the log ending in a newline, since end is written
               through at once. */
            char *end = strchr(line, '\n');
            *end = '\0';
            out_linef("kernel: %s\n", line);
            line = end + 1;
        }
    }
}
