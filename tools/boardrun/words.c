/*
 * Splits a command line into words and operators in one pass from left to right, much as a shell
 * does. split_words looks at the character at pos and passes quotes, operators and '$' to helpers,
 * which each move pos past what they used. Letters gather in the splitter's word until a blank, an
 * operator or the end of the line makes it a token. Variables and commands are expanded on the way
 * through the caller's callbacks, and a malformed line ends in fail().
 */
#include "words.h"

#include "fail.h"
#include "lib.h"
#include "text.h"

/* The state of one pass over a line. tokens is the caller's array, with room for MAX_TOKENS
   entries, and count is how many are filled. */
struct splitter {
    const char *line;
    size_t len;
    size_t pos;
    const struct expansions *expand;
    struct token *tokens;
    size_t count;
    struct text word;
    /* Separate from the length of word, because '' or "" is a word with no letters. */
    bool in_word;
    /* True as soon as any part of the word was quoted, escaped or expanded. */
    bool quoted;
};

static bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

static bool name_start(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

static bool name_char(char c)
{
    return name_start(c) || (c >= '0' && c <= '9');
}

/* Stores the pointer and not a copy, so text must be a literal or arena memory that lives as long
   as the tokens. */
static void push(struct splitter *s, enum token_kind kind, const char *text, bool quoted)
{
    if (s->count == MAX_TOKENS)
        fail("too many words on the line");
    s->tokens[s->count].kind = kind;
    s->tokens[s->count].text = text;
    s->tokens[s->count].quoted = quoted;
    s->count++;
}

static void append(struct splitter *s, char c, bool quoted)
{
    text_addc(&s->word, c);
    s->in_word = true;
    s->quoted = s->quoted || quoted;
}

/* Does nothing but reset the flags when no word is open, so runs of blanks make no empty words. */
static void end_word(struct splitter *s)
{
    if (s->in_word) {
        push(s, TOKEN_WORD, arena_strdup(s->word.s, s->word.len), s->quoted);
        s->word = text_new();
    }
    s->in_word = s->quoted = false;
}

static void operator_token(struct splitter *s, char c)
{
    if (c == '&') {
        push(s, TOKEN_BACKGROUND, "&", false);
        s->pos++;
    } else if (s->pos + 1 < s->len && s->line[s->pos + 1] == '>') {
        push(s, TOKEN_APPEND, ">>", false);
        s->pos += 2;
    } else {
        push(s, TOKEN_REDIRECT, ">", false);
        s->pos++;
    }
}

/* Nothing is special up to the next single quote, not even a backslash. The word stays open
   afterwards, so 'a'b is the one word ab. */
static void single_quoted(struct splitter *s)
{
    const char *close = strchr(s->line + s->pos + 1, '\'');
    if (!close)
        fail("unterminated quote");
    s->in_word = s->quoted = true;
    size_t start = s->pos + 1, end = (size_t)(close - s->line);
    text_add(&s->word, s->line + start, end - start);
    s->pos = end + 1;
}

/* The command inside $( ... ), with nested parentheses and quotes; pos is at '('. */
static const char *substitution(struct splitter *s)
{
    /* Moves past the '(' so that the command starts at its first character. */
    size_t start = ++s->pos;
    int depth = 1;
    char quote = 0;
    for (; s->pos < s->len; s->pos++) {
        char c = s->line[s->pos];
        if (quote) {
            /* A backslash hides the next character in double quotes but not in single ones, where
               it is plain text. */
            if (c == '\\' && quote == '"')
                s->pos++;
            else if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '\\') {
            s->pos++;
        } else if (c == '(') {
            /* In $(a (b) c) the depth goes 1, 2, 1, 0, and only the last ')' ends the command. */
            depth++;
        } else if (c == ')' && --depth == 0) {
            const char *command = arena_strdup(s->line + start, s->pos - start);
            s->pos++;
            return command;
        }
    }
    /* Also reached when a quote inside the parentheses is never closed, since it swallows the ')'. */
    fail("missing ')'");
}

static bool valid_name(const char *name)
{
    if (str_eq(name, "?"))
        return true;
    /* Refuses the empty name of ${} as well, because its first character is the NUL. */
    if (!name_start(name[0]))
        return false;
    for (const char *p = name; *p; p++)
        if (!name_char(*p))
            return false;
    return true;
}

/* Expands what follows the '$' at pos and leaves pos behind it. in_quotes decides whether the
   value goes into the word whole or is split at blanks. */
static void dollar(struct splitter *s, bool in_quotes)
{
    size_t start = s->pos++;
    const char *value;
    const char *l = s->line;
    if (s->pos < s->len && l[s->pos] == '(') {
        const char *command = substitution(s);
        /* The output is shortened in place below, so the callback must return writable memory
           whenever it ends in a newline. */
        char *out = (char *)s->expand->substitute(command);
        /* The shell drops the trailing newlines of a substitution's output. */
        size_t n = strlen(out);
        while (n > 0 && out[n - 1] == '\n')
            out[--n] = '\0';
        value = out;
    } else if (s->pos < s->len && l[s->pos] == '{') {
        const char *close = strchr(l + s->pos, '}');
        if (!close)
            fail("missing '}'");
        size_t end = (size_t)(close - l);
        const char *name = arena_strdup(l + s->pos + 1, end - s->pos - 1);
        if (!valid_name(name))
            fail("bad substitution '%s'", arena_strdup(l + start, end + 1 - start));
        s->pos = end + 1;
        value = s->expand->variable(name);
    } else if (s->pos < s->len && l[s->pos] == '?') {
        s->pos++;
        value = s->expand->variable("?");
    } else if (s->pos < s->len && name_start(l[s->pos])) {
        size_t end = s->pos;
        /* Takes the longest run of name characters: $fdx is the variable fdx, and ${fd}x is needed
           to put an x after fd. */
        while (end < s->len && name_char(l[end]))
            end++;
        const char *name = arena_strdup(l + s->pos, end - s->pos);
        s->pos = end;
        value = s->expand->variable(name);
    } else {
        /* This covers "$1" too: a digit starts no name, so both characters stay as text. */
        append(s, '$', in_quotes); /* a lone '$' is itself */
        return;
    }
    if (in_quotes) {
        /* The double quotes have already set in_word and quoted, so an empty value still leaves a
           word. */
        text_adds(&s->word, value);
        return;
    }
    /* Unquoted, the value is split into words at blanks. */
    for (const char *p = value; *p; p++) {
        /* The last piece stays open and joins the text after it, so ${fd}x with fd=3 gives 3x. An
           empty value adds nothing, and a '>' or '#' in a value is plain text because it does not
           go through the main loop. */
        if (blank(*p))
            end_word(s);
        else
            append(s, *p, true);
    }
}

static void double_quoted(struct splitter *s)
{
    /* Set before any character is read, so that "" counts as a word. */
    s->in_word = s->quoted = true;
    s->pos++;
    while (s->pos < s->len) {
        char c = s->line[s->pos];
        if (c == '"') {
            s->pos++;
            return;
        }
        if (c == '\\' && s->pos + 1 < s->len) {
            char e = s->line[s->pos + 1];
            /* Inside double quotes a backslash quotes only these; elsewhere it stays. */
            if (e == '"' || e == '\\' || e == '$' || e == '`') {
                text_addc(&s->word, e);
                s->pos += 2;
                continue;
            }
        }
        if (c == '$') {
            dollar(s, true);
            continue;
        }
        text_addc(&s->word, c);
        s->pos++;
    }
    fail("unterminated quote");
}

/* Fills tokens and returns their number. The texts of words live in the arena and last only until
   it is released. */
size_t split_words(const char *line, const struct expansions *expand, struct token *tokens)
{
    struct splitter s = {line, strlen(line), 0, expand, tokens, 0, text_new(), false, false};
    while (s.pos < s.len) {
        char c = line[s.pos];
        if (blank(c)) {
            end_word(&s);
            s.pos++;
        } else if (c == '#' && !s.in_word) {
            /* No word is open here, so the rest of the line can be dropped. */
            break;
        } else if (c == '>' || c == '&') {
            /* An operator ends a word without a blank: a>b is a word, a redirection and a word. */
            end_word(&s);
            operator_token(&s, c);
        } else if (c == '\'') {
            single_quoted(&s);
        } else if (c == '"') {
            double_quoted(&s);
        } else if (c == '\\') {
            /* A backslash makes the next character plain and marks the word as quoted; at the end
               of the line it is dropped. */
            s.pos++;
            if (s.pos < s.len)
                append(&s, line[s.pos++], true);
        } else if (c == '$') {
            dollar(&s, false);
        } else {
            append(&s, c, false);
            s.pos++;
        }
    }
    /* The last word has no blank after it to close it. */
    end_word(&s);
    return s.count;
}
