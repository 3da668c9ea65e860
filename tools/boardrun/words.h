#ifndef BOARDRUN_WORDS_H
#define BOARDRUN_WORDS_H

/* Splitting a command line into words as a shell does: quotes, backslashes, $NAME and ${NAME},
 * $(command) with its output split into words unless quoted, '#' comments and the operators '>',
 * '>>' and '&'. */

#include <stdbool.h>
#include <stddef.h>

enum token_kind { TOKEN_WORD, TOKEN_REDIRECT, TOKEN_APPEND, TOKEN_BACKGROUND };

struct token {
    enum token_kind kind;
    const char *text;
    bool quoted; /* some of it was quoted or substituted: never an operator or a keyword */
};

struct expansions {
    /* The value of $NAME; a script error when there is none. */
    const char *(*variable)(const char *name);
    /* The output of a command, for $(command). */
    const char *(*substitute)(const char *command);
};

#define MAX_TOKENS 256

/* Fills tokens (MAX_TOKENS of them) and returns how many; a script error on an unterminated
 * quote or substitution, or a bad variable reference. */
size_t split_words(const char *line, const struct expansions *expand, struct token *tokens);

#endif
