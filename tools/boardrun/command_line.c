/*
 * Splits a line's tokens into the parts of struct command_line, from the outside in: a trailing
 * '&', a process prefix, a result variable, then the command's words and its redirection. Index i
 * moves past each prefix taken, so their order is fixed. Several fields point into the tokens' own
 * text, which must outlive the result, and n must not exceed MAX_TOKENS.
 */
#include "command_line.h"

#include "fail.h"
#include "lib.h"
#include "text.h"

static bool alpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_identifier(const char *s, size_t n)
{
    if (n == 0 || !(alpha(s[0]) || s[0] == '_'))
        return false;
    for (size_t i = 0; i < n; i++)
        if (!(alpha(s[i]) || (s[i] >= '0' && s[i] <= '9') || s[i] == '_'))
            return false;
    return true;
}

void parse_command_line(const struct token *tokens, size_t n, struct command_line *line)
{
    memset(line, 0, sizeof *line);
    size_t i = 0;
    /* Dropping the final '&' from n lets the loop below treat any other one as misplaced. */
    if (n > 0 && tokens[n - 1].kind == TOKEN_BACKGROUND) {
        line->background = true;
        n--;
    }
    for (size_t k = 0; k < n; k++)
        if (tokens[k].kind == TOKEN_BACKGROUND)
            fail("'&' must end the line");

    if (i < n && tokens[i].kind == TOKEN_WORD && !tokens[i].quoted) {
        size_t len = strlen(tokens[i].text);
        /* A lone ":" is an ordinary word; "reader:" gives the process "reader". */
        if (len > 1 && tokens[i].text[len - 1] == ':') {
            line->process = arena_strdup(tokens[i].text, len - 1);
            if (!is_identifier(line->process, len - 1))
                fail("bad process name '%s'", line->process);
            i++;
        }
    }
    /* The '=' must be an unquoted word of its own, as in "fd = open"; quoting it makes it an
       argument. */
    if (i + 1 < n && tokens[i].kind == TOKEN_WORD && !tokens[i].quoted &&
        tokens[i + 1].kind == TOKEN_WORD && !tokens[i + 1].quoted &&
        str_eq(tokens[i + 1].text, "=")) {
        line->result_variable = tokens[i].text;
        if (!is_identifier(line->result_variable, strlen(line->result_variable)))
            fail("bad variable name '%s'", line->result_variable);
        i += 2;
        if (i == n)
            fail("missing command after '='");
    }

    for (; i < n; i++) {
        const struct token *t = &tokens[i];
        if (t->kind == TOKEN_WORD) {
            line->args[line->argc++] = t->text;
            continue;
        }
        if (i + 1 >= n || tokens[i + 1].kind != TOKEN_WORD)
            fail("missing file name after '%s'", t->text);
        if (line->redirect)
            fail("more than one redirection");
        /* The file name is consumed here, so it never reaches args. */
        line->redirect = tokens[++i].text;
        line->append = t->kind == TOKEN_APPEND;
    }
    line->args[line->argc] = NULL;

    if (line->redirect && line->argc == 0)
        fail("missing command before '>'");
    if (line->background && line->argc == 0)
        fail("missing command before '&'");

    /* NAME=VALUE alone is an assignment, as in a shell; among other words it is an argument. */
    if (!line->process && !line->result_variable && !line->redirect && !line->background &&
        line->argc == 1) {
        const char *w = line->args[0];
        const char *eq = strchr(w, '=');
        /* For "A=1" the name is "A" and the value "1"; "=x" has an empty name and stays a command. */
        if (eq && is_identifier(w, (size_t)(eq - w))) {
            line->assign_name = arena_strdup(w, (size_t)(eq - w));
            line->assign_value = eq + 1;
            line->argc = 0;
            line->args[0] = NULL;
        }
    }
}
