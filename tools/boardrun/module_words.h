#ifndef BOARDRUN_MODULE_WORDS_H
#define BOARDRUN_MODULE_WORDS_H

/* busybox's words for modules: the name a file or argument gives, and the errors of
 * init_module and delete_module. */

/* No directory, no ".ko", '-' read as '_'; in the arena. */
char *module_name(const char *given);
/* "unknown symbol in module, or unknown parameter" for ENOENT, ... */
const char *module_error(long err);

#endif
