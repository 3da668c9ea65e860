#include <dlfcn.h>

#include "module/caller_module.h"

namespace kernel
{

const struct module *module_of_code(const void *code)
{
    Dl_info where{};
    if (!dladdr(code, &where) || !where.dli_fname)
        return nullptr;
    // Every module file defines its own __this_module; the handle of the file finds that one. The
    // base check keeps a search of the global scope (the main program's handle) from answering with
    // some other module's record.
    void *object = dlopen(where.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!object)
        return nullptr;
    void *record = dlsym(object, "__this_module");
    Dl_info found{};
    bool same_object = record && dladdr(record, &found) && found.dli_fbase == where.dli_fbase;
    dlclose(object);
    return same_object ? static_cast<const struct module *>(record) : nullptr;
}

} // namespace kernel
