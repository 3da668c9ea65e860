#ifndef BOARDRUN_MODFILES_H
#define BOARDRUN_MODFILES_H

/* The module files of the run: read into memory at boot (the scenarios' root holds none of
 * them), and files a script names by path. */

#include <stddef.h>
#include <stdint.h>

/* Reads every NAME.ko of dir; a negative error number when the directory cannot be read. */
long modfiles_load(const char *dir);
/* A module file: a name without '/' is one of the run's (tolm.ko), else the file at that path.
 * The size, or a negative error number. */
long module_file(const char *given, const uint8_t **data);
/* The run's module files, by index: their module names ("tolm"), data and sizes. */
size_t module_file_count(void);
const char *module_file_name(size_t i, const uint8_t **data);
size_t module_file_size(size_t i);
/* Where module_file finds it: the path given, or where the run's modules were read from. */
const char *module_file_path(const char *given);
/* The whole of a file of the board, in the arena; the size or a negative error number. */
long read_whole_file(const char *path, char **data);

#endif
