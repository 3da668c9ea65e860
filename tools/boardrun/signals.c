/*
 * Translates between signal numbers and names through one table indexed by number, whose entry 0
 * is NULL and is therefore skipped in both directions.
 */
#include "signals.h"

#include "abi.h"
#include "lib.h"
#include "text.h"

/* Indexed by number, from SIGHUP (1) to SIGXFSZ (31). */
static const char *const names[] = {
    NULL,      "SIGHUP",  "SIGINT",  "SIGQUIT", "SIGILL",    "SIGTRAP", "SIGABRT", "SIGEMT",
    "SIGFPE",  "SIGKILL", "SIGBUS",  "SIGSEGV", "SIGSYS",    "SIGPIPE", "SIGALRM", "SIGTERM",
    "SIGUSR1", "SIGUSR2", "SIGCHLD", "SIGPWR",  "SIGWINCH",  "SIGURG",  "SIGIO",   "SIGSTOP",
    "SIGTSTP", "SIGCONT", "SIGTTIN", "SIGTTOU", "SIGVTALRM", "SIGPROF", "SIGXCPU", "SIGXFSZ",
};

#define NAMED ((int)(sizeof names / sizeof names[0]))

const char *signal_name(int number)
{
    if (number > 0 && number < NAMED)
        return names[number];
    return arena_printf("SIG%d", number);
}

int signal_by_name(const char *name)
{
    if (name[0] >= '0' && name[0] <= '9') {
        for (const char *p = name; *p; p++)
            if (*p < '0' || *p > '9')
                return 0;
        long long n = 0;
        /* Decimal only, as kill takes it. */
        for (const char *p = name; *p; p++) {
            n = n * 10 + (*p - '0');
            /* Checked at every digit, so n cannot overflow however long the number is; leading
               zeros do no harm, as 016 gives 16. */
            if (n >= NSIG)
                return 0;
        }
        return n > 0 ? (int)n : 0;
    }
    const char *bare = starts_with(name, "SIG") ? name + 3 : name;
    /* Every entry from 1 on begins with SIG, so skipping 3 characters compares bare names: USR1
       and SIGUSR1 both give 16. */
    for (int i = 1; i < NAMED; i++)
        if (str_eq(names[i] + 3, bare))
            return i;
    return 0;
}
