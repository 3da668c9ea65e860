#include "module/caller_module.h"
#include "host/shared_objects.h"

namespace kernel
{

const struct module *module_of_code(const void *code)
{
    host::ObjectAddress where;
    if (!host::object_at(code, &where))
        return nullptr;
    // Every module file defines its own __this_module; the handle of the file finds that one. The
    // base check keeps a search of the global scope (the main program's handle) from answering with
    // some other module's record.
    void *object = host::object_open_mapped(where.file.c_str());
    if (!object)
        return nullptr;
    void *record = host::object_symbol(object, "__this_module");
    host::ObjectAddress found;
    bool same_object = record && host::object_at(record, &found) && found.base == where.base;
    host::object_close(object);
    return same_object ? static_cast<const struct module *>(record) : nullptr;
}

} // namespace kernel
