#ifndef TOLM_DRIVER_MAJOR_H
#define TOLM_DRIVER_MAJOR_H

/*
 * One publication slot: the driver name whose major number /proc/driver/<name> shows. The name
 * record holds at most 31 characters, the path at most 24 of them.
 */

#include <linux/types.h>

#define DRIVER_MAJOR_NAME_SIZE 32

extern char __sz_driver_major[DRIVER_MAJOR_NAME_SIZE];
extern int __n_driver_major;

void register_driver_major(const char *name, int major);
void unregister_driver_major(const char *name);
int _driver_major_read_proc(char *page, char **start, off_t off, int count, int *eof, void *data);

#endif
