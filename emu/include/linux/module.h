#ifndef _EMU_LINUX_MODULE_H
#define _EMU_LINUX_MODULE_H

#include "types.h"
#include "moduleparam.h"
#include "init.h"

#define MODULE_NAME_LEN 56

__KERNEL_API_BEGIN

struct module {
    char name[MODULE_NAME_LEN];
    /* The loader's record of the loaded module. */
    void *emu;
};

void __module_get(struct module *m);
int try_module_get(struct module *m);
void module_put(struct module *m);
unsigned int module_refcount(struct module *m);

#ifdef MODULE
extern struct module __this_module;
int init_module(void) __attribute__((visibility("default")));
void cleanup_module(void) __attribute__((visibility("default")));
#endif

__KERNEL_API_END

#define THIS_MODULE (&__this_module)

/*
 * An export is a symbol of default visibility (so that other modules can bind to it) plus a marker
 * __ksymtab_NAME or __ksymtab_gpl_NAME that the loader reads from the module file before it runs
 * it.
 */
#define __EXPORT_SYMBOL(sym, tab)                                                                  \
    __KERNEL_C_LINKAGE __typeof__(sym) sym __attribute__((visibility("default")));                 \
    __KERNEL_C_LINKAGE __attribute__((visibility("default"), used))                                \
    const char __ksymtab##tab##sym[] = #sym
#define EXPORT_SYMBOL(sym)     __EXPORT_SYMBOL(sym, _)
#define EXPORT_SYMBOL_GPL(sym) __EXPORT_SYMBOL(sym, _gpl_)

/* Module information lives in the .modinfo section as "tag=value" strings, where modinfo finds it.
 */
#define __MODINFO_CAT2(a, b) a##b
#define __MODINFO_CAT(a, b)  __MODINFO_CAT2(a, b)
#define __MODULE_INFO(tag, info)                                                                   \
    static const char __MODINFO_CAT(__modinfo_, __COUNTER__)[]                                     \
        __attribute__((used, section(".modinfo"), aligned(1))) = #tag "=" info
#define MODULE_INFO(tag, info)        __MODULE_INFO(tag, info)
#define MODULE_LICENSE(_license)      __MODULE_INFO(license, _license)
#define MODULE_DESCRIPTION(text)      __MODULE_INFO(description, text)
#define MODULE_AUTHOR(text)           __MODULE_INFO(author, text)
#define MODULE_PARM_DESC(_parm, desc) __MODULE_INFO(parm, #_parm ":" desc)

#endif
