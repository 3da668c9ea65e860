#ifndef TOLM_DRIVER_MAJOR_H
#define TOLM_DRIVER_MAJOR_H

/*
 * One publication slot: the driver name whose major number /proc/driver/<name> shows. A name is
 * recorded and compared by its first 31 characters, and its proc file is named by its first 24.
 */

#include <linux/types.h>

#define DRIVER_MAJOR_NAME_SIZE 32

extern char __sz_driver_major[DRIVER_MAJOR_NAME_SIZE];
extern int __n_driver_major;

void register_driver_major(const char *name, int major);
void unregister_driver_major(const char *name);

#endif
