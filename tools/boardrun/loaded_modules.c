/*
 * Parses /proc/modules into an array of records. The file is read into one buffer and cut up in
 * place, so the strings in the records point into that buffer and are not copies.
 */
#include "loaded_modules.h"

#include "lib.h"
#include "modfiles.h"
#include "text.h"

/* Cuts the next field of *at off at its blank; NULL at the end of the line. */
static char *field(char **at)
{
    char *c = *at;
    while (*c == ' ')
        c++;
    if (!*c)
        return NULL;
    char *start = c;
    while (*c && *c != ' ')
        c++;
    if (*c)
        *c++ = '\0';
    *at = c;
    return start;
}

size_t loaded_modules(struct loaded_module **list)
{
    char *text = NULL;
    if (read_whole_file("/proc/modules", &text) < 0)
        return 0;
    /* One record per newline, plus one for a last line without it, is the upper bound. */
    size_t lines = 0;
    for (char *c = text; *c; c++)
        lines += *c == '\n';
    struct loaded_module *modules = arena_alloc(sizeof *modules * (lines + 1));
    size_t n = 0;
    for (char *line = text; *line;) {
        char *end = strchr(line, '\n');
        if (end)
            *end = '\0';
        char *at = line;
        /* Filled in place, but n advances only if all four fields exist; the next line reuses the
           record of an incomplete one. */
        struct loaded_module *m = &modules[n];
        m->name = field(&at);
        m->size = field(&at);
        m->refcount = field(&at);
        char *users = field(&at);
        m->nusers = 0;
        if (m->name && m->size && m->refcount && users) {
            if (!str_eq(users, "-"))
                for (char *u = users; *u && m->nusers < MAX_USERS;) {
                    char *comma = strchr(u, ',');
                    if (comma)
                        *comma = '\0';
                    /* The list ends in a comma: "a,b," yields two users, and the empty piece is
                       skipped. */
                    if (*u)
                        m->users[m->nusers++] = u;
                    if (!comma)
                        break;
                    u = comma + 1;
                }
            n++;
        }
        if (!end)
            break;
        line = end + 1;
    }
    *list = modules;
    return n;
}
