#include "host/shared_objects.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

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

bool object_load_bias(void *handle, std::uintptr_t *bias)
{
    struct link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return false;
    *bias = map->l_addr;
    return true;
}

namespace
{

struct ExtentSearch {
    const struct link_map *map;
    std::uintptr_t start;
    std::uintptr_t end;
    bool found;
};

int extent_of(struct dl_phdr_info *info, std::size_t, void *data)
{
    auto *search = static_cast<ExtentSearch *>(data);
    if (info->dlpi_addr != search->map->l_addr || !info->dlpi_name ||
        std::strcmp(info->dlpi_name, search->map->l_name) != 0)
        return 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        const std::uintptr_t end = start + ph.p_memsz;
        if (!search->found || start < search->start)
            search->start = start;
        if (!search->found || end > search->end)
            search->end = end;
        search->found = true;
    }
    return 1;
}

} // namespace

bool object_extent(void *handle, std::uintptr_t *start, std::uintptr_t *end)
{
    struct link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return false;
    ExtentSearch search{map, 0, 0, false};
    dl_iterate_phdr(extent_of, &search);
    if (!search.found)
        return false;
    *start = search.start;
    *end = search.end;
    return true;
}

void *global_symbol(const char *name)
{
    return dlsym(RTLD_DEFAULT, name);
}

} // namespace kernel::host
