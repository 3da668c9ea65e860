#ifndef BOARDRUN_COMMAND_LINE_H
#define BOARDRUN_COMMAND_LINE_H

/* The parts of one command line:  [PROCESS:] [NAME =] COMMAND ARGS... [> FILE | >> FILE] [&]
 * or a shell assignment NAME=VALUE. */

#include <stdbool.h>
#include <stddef.h>

#include "words.h"

struct command_line {
    const char *process;              /* "reader" of "reader: read $fd 64"; NULL: the shell's own */
    const char *result_variable;      /* "fd" of "fd = open /dev/tolm0"; NULL when there is none */
    const char *args[MAX_TOKENS + 1]; /* the command and its arguments, then NULL */
    size_t argc;                      /* 0 for a blank line */
    const char *redirect;             /* the file of "> FILE"; NULL when there is none */
    bool append;                      /* ">>" rather than ">" */
    bool background;                  /* a trailing '&' */
    const char *assign_name;          /* NAME=VALUE alone on a line */
    const char *assign_value;
};

/* A script error on a misplaced operator or a malformed prefix. */
void parse_command_line(const struct token *tokens, size_t n, struct command_line *line);

/* A name for a variable or a process: a letter or '_', then letters, digits and '_'. */
bool is_identifier(const char *s, size_t n);

#endif
