/*
 * Demangles a C++ symbol, handing back the input unchanged when that fails.
 */
#include "host/demangle.h"

#include <cxxabi.h>

#include <cstdlib>

namespace kernel::host
{

std::string demangle(const std::string &symbol)
{
    int status = 0;
    char *name = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
    if (status != 0 || !name)
        return symbol;
    std::string result = name;
    // __cxa_demangle allocated the buffer with malloc, so it is freed here.
    std::free(name);
    return result;
}

} // namespace kernel::host
