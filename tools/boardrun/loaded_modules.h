#ifndef BOARDRUN_LOADED_MODULES_H
#define BOARDRUN_LOADED_MODULES_H

/* The kernel's modules as /proc/modules lists them, most recently loaded first:
 * "name size refcount users, state address", users "a,b," or "-". */

#include <stddef.h>

#define MAX_USERS 32

struct loaded_module {
    const char *name;
    const char *size;
    const char *refcount;
    const char *users[MAX_USERS];
    size_t nusers;
};

/* The list, in the arena; how many. */
size_t loaded_modules(struct loaded_module **list);

#endif
