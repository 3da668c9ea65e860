#include "kernel/ksyms.h"

#include <map>
#include <string>

namespace kernel
{

namespace
{
// Function-local, so exports registered from other files' static initialisers find it constructed.
std::map<std::string, KernelSymbol> &table()
{
    static std::map<std::string, KernelSymbol> symbols;
    return symbols;
}
} // namespace

void ksym_register(const char *name, bool gpl_only)
{
    table()[name] = KernelSymbol{name, gpl_only};
}

const KernelSymbol *ksym_find(const char *name)
{
    auto it = table().find(name);
    return it == table().end() ? nullptr : &it->second;
}

} // namespace kernel
