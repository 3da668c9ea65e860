/*
 * Wraps the dlopen family. Each handle obtained holds a reference to its object, which
 * object_close gives back.
 */
#include "host/shared_objects.h"

#include <dlfcn.h>

namespace kernel::host
{

bool object_at(const void *addr, ObjectAddress *where)
{
    Dl_info info{};
    if (!addr || !dladdr(addr, &info) || !info.dli_fname)
        return false;
    *where = ObjectAddress{info.dli_fname, info.dli_fbase};
    return true;
}

void *object_load(const char *path)
{
    return dlopen(path, RTLD_NOW | RTLD_GLOBAL);
}

std::string load_error()
{
    // dlerror clears the error as it returns it, so a second call in a row gives "".
    const char *error = dlerror();
    return error ? error : "";
}

void object_close(void *handle)
{
    dlclose(handle);
}

bool object_mapped(const char *path)
{
    // With RTLD_NOLOAD a handle comes back only for an object already mapped; it adds a reference,
    // dropped again below.
    void *handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

void *object_open_mapped(const char *path)
{
    return dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
}

void *object_symbol(void *handle, const char *name)
{
    return dlsym(handle, name);
}

void *global_symbol(const char *name)
{
    return dlsym(RTLD_DEFAULT, name);
}

} // namespace kernel::host
