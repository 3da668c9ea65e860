#ifndef _EMU_LINUX_MODULEPARAM_H
#define _EMU_LINUX_MODULEPARAM_H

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

/* A bool parameter may live in a bool or in an int; KPARAM_ISBOOL says it is a bool. */
#define KPARAM_ISBOOL 2

struct kernel_param {
    const char *name;
    unsigned int perm;
    enum kernel_param_type type;
    void *arg;
    unsigned int flags;
};

__KERNEL_API_END

/* The variable must have the parameter's type: the loader stores a value of that type. */
#define __param_check(name, p, type)                                                               \
    static inline type *__check_##name(void)                                                       \
    {                                                                                              \
        return (p);                                                                                \
    }
#define param_check_int(name, p)    __param_check(name, p, int)
#define param_check_uint(name, p)   __param_check(name, p, unsigned int)
#define param_check_long(name, p)   __param_check(name, p, long)
#define param_check_ulong(name, p)  __param_check(name, p, unsigned long)
#define param_check_short(name, p)  __param_check(name, p, short)
#define param_check_ushort(name, p) __param_check(name, p, unsigned short)
#define param_check_charp(name, p)  __param_check(name, p, char *)
#define param_check_bool(name, p)

/*
 * A parameter is a record __param_NAME that the loader finds by name and sets from "NAME=value"
 * before init_module runs, plus its type in .modinfo for modinfo.
 */
#define module_param(name, type, perm)                                                             \
    param_check_##type(name, &(name));                                                             \
    __KERNEL_C_LINKAGE __attribute__((visibility("default"), used))                                \
    const struct kernel_param __param_##name = {#name, perm, param_type_##type, &name,             \
                                                sizeof(name) == sizeof(bool) ? KPARAM_ISBOOL : 0}; \
    __MODULE_INFO(parmtype, #name ":" #type)

#endif
