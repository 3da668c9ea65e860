/*
 * Thin calls into the C library; a variable set to an empty string counts as set.
 */
#include "host/program.h"

#include <cstdio>
#include <cstdlib>

namespace kernel::host
{

bool env_set(const char *name)
{
    return std::getenv(name) != nullptr;
}

void print_error(const char *text)
{
    std::fputs(text, stderr);
}

void abort_program()
{
    std::abort();
}

} // namespace kernel::host
