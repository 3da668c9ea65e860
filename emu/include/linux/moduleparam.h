#ifndef _LINUX_MODULEPARAM_H
#define _LINUX_MODULEPARAM_H

#include "types.h"

__KERNEL_API_BEGIN

enum kernel_param_type {
    param_type_int = 1,
    param_type_uint,
    param_type_long,
    param_type_ulong,
    param_type_short,
    param_type_ushort,
    param_type_bool,
    param_type_charp,
};

struct kernel_param {
    const char *name;
    unsigned int perm;
    enum kernel_param_type type;
    void *arg;
};

__KERNEL_API_END

/*
 * A parameter is a record __param_NAME that the loader finds by name and sets from "NAME=value"
 * before init_module runs, plus its type in .modinfo for modinfo.
 */
#define module_param(name, type, perm)                                                             \
    __KERNEL_C_LINKAGE __attribute__((visibility("default"), used))                                \
    const struct kernel_param __param_##name = {#name, perm, param_type_##type, &name};            \
    __MODULE_INFO(parmtype, #name ":" #type)

#endif
