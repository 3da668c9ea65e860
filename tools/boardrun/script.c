#include "script.h"

#include <stdbool.h>

#include "fail.h"
#include "lib.h"
#include "output.h"
#include "processes.h"
#include "reset.h"
#include "session.h"
#include "text.h"

enum { EXIT_OK = 0, EXIT_KERNEL_BUG = 1, EXIT_SCRIPT_ERROR = 2 };

/* A backslash at the end continues the line, unless it is itself escaped. */
static bool continued(const char *line, size_t n)
{
    size_t backslashes = 0;
    while (backslashes < n && line[n - 1 - backslashes] == '\\')
        backslashes++;
    return backslashes % 2 == 1;
}

/* The next line of text at *at, joined with the lines that continue it, in the arena. */
static char *next_line(const char **at, long *number)
{
    struct text line = text_new();
    for (;;) {
        const char *start = *at;
        const char *end = strchr(start, '\n');
        size_t n = end ? (size_t)(end - start) : strlen(start);
        *at = end ? end + 1 : start + n;
        ++*number;
        if (!continued(start, n) || !**at) {
            text_add(&line, start, n - (continued(start, n) ? 1 : 0));
            return line.s;
        }
        text_add(&line, start, n - 1);
    }
}

/* A script error lands in the innermost guarded frame; once it returns, the enclosing one's
 * landing is back. */
static void save_landing(void *saved[5])
{
    memcpy(saved, fail_landing, sizeof fail_landing);
}

static void restore_landing(void *const saved[5])
{
    memcpy(fail_landing, saved, sizeof fail_landing);
}

/* Runs one line; false when it made an error of the console, which has been shown. */
static bool run_guarded(const char *line, const char *name, long first)
{
    void *saved[5];
    save_landing(saved);
    if (__builtin_setjmp(fail_landing)) {
        restore_landing(saved);
        capture_reset();
        out_errf("%s:%ld: %s\n", name, first, fail_message);
        return false;
    }
    run_line(line);
    restore_landing(saved);
    return true;
}

/* The session's end: the last report, then every process ends and every module is unloaded, as
 * the emulated board's shutdown does; what the kernel logs meanwhile counts too. */
static bool end_guarded(void)
{
    void *saved[5];
    save_landing(saved);
    if (__builtin_setjmp(fail_landing)) {
        restore_landing(saved);
        capture_reset();
        out_errf("boardrun: %s\n", fail_message);
    } else {
        session_report();
        restore_landing(saved);
    }
    bool ended = processes_end_all();
    bool unloaded = unload_all_modules();
    show_kernel_log();
    return ended && unloaded;
}

int run_script(const char *name, const char *text, bool *clean)
{
    int status = EXIT_OK;
    *clean = false;
    size_t mark = arena_mark();
    if (__builtin_setjmp(fail_landing)) {
        capture_reset();
        out_errf("boardrun: %s\n", fail_message);
        processes_end_all();
        unload_all_modules();
        arena_release(mark);
        return EXIT_SCRIPT_ERROR;
    }
    session_begin();
    const char *at = text;
    long number = 0;
    while (!exit_requested && *at) {
        long first = number + 1;
        size_t line_mark = arena_mark();
        char *line = next_line(&at, &number);
        bool ok = run_guarded(line, name, first);
        arena_release(line_mark);
        if (!ok) {
            status = EXIT_SCRIPT_ERROR;
            break;
        }
    }
    if (status == EXIT_OK && exit_requested)
        status = exit_status;
    *clean = end_guarded() && bug_reports == 0;
    if (bug_reports > 0) {
        out_errf("tolmsh: the kernel reported %d BUG%s\n", bug_reports,
                 bug_reports == 1 ? "" : "s");
        if (status == EXIT_OK)
            status = EXIT_KERNEL_BUG;
    }
    arena_release(mark);
    return status;
}
