#ifndef EMU_KERNEL_HOST_SHARED_OBJECTS_H
#define EMU_KERNEL_HOST_SHARED_OBJECTS_H

// The host's dynamic linker: modules are shared objects mapped with it, and a code address is
// traced back to the object that holds it.

#include <cstdint>
#include <string>

namespace kernel::host
{

struct ObjectAddress {
    std::string file; // the object's file name as the linker has it ("" for the program)
    const void *base; // where the object is mapped
};

// The object that holds addr; false when no mapped object does.
bool object_at(const void *addr, ObjectAddress *where);

// Maps the object with every symbol bound at once, its symbols joining the global scope; null on
// failure, and load_error() says why.
void *object_load(const char *path);
std::string load_error();
void object_close(void *handle);
// True while the file is mapped, by whoever mapped it.
bool object_mapped(const char *path);
// A handle of its own to an object mapped already (to be closed), or null; the object is not
// mapped anew.
void *object_open_mapped(const char *path);

void *object_symbol(void *handle, const char *name);
// What the object's addresses are moved by where it is mapped (its link map's l_addr).
bool object_load_bias(void *handle, std::uintptr_t *bias);
// The addresses its loadable segments span once mapped, [*start, *end).
bool object_extent(void *handle, std::uintptr_t *start, std::uintptr_t *end);
// The definition the global scope gives the name, or null.
void *global_symbol(const char *name);

} // namespace kernel::host

#endif
