#include "commands/errno_names.h"

namespace tolmsh
{

const ErrnoName *errno_find(int number)
{
    for (const ErrnoName &e : board_errnos)
        if (e.number == number)
            return &e;
    return nullptr;
}

std::string errno_name(int number)
{
    if (const ErrnoName *e = errno_find(number))
        return e->name;
    return "ERRNO_" + std::to_string(number);
}

std::string errno_text(int number)
{
    if (const ErrnoName *e = errno_find(number))
        return e->text;
    return "Unknown error " + std::to_string(number);
}

// The sign is turned before the lookup: -14 is looked up as 14.
std::string error_text(long result)
{
    return errno_text(static_cast<int>(-result));
}

int errno_by_name(const std::string &name)
{
    if (name == "EWOULDBLOCK")
        return board_EWOULDBLOCK;
    for (const ErrnoName &e : board_errnos)
        if (name == e.name)
            return e.number;
    return 0;
}

} // namespace tolmsh
