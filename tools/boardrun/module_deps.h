#ifndef BOARDRUN_MODULE_DEPS_H
#define BOARDRUN_MODULE_DEPS_H

/* What modprobe needs to know, worked out as depmod works out modules.dep: a module of the run
 * needs the modules that export what it imports. Read from the module files' symbol tables (the
 * names of __ksymtab_strings, the undefined symbols of .symtab). */

#include <stdbool.h>
#include <stddef.h>

#define MAX_ORDER 64

/* Whether the run has a module file of that name. */
bool module_known(const char *name);
/* The modules that loading name takes, each after those it needs, name last; *n of them. A symbol
 * that several modules export comes from one that is loaded (loaded[0..nloaded)) or already
 * taken, else from the one that offers most of what is still wanted, the first by name of
 * equals; a symbol that none exports is left to the loader to refuse. */
size_t module_load_order(const char *name, const char *const *loaded, size_t nloaded,
                         const char **order);

#endif
