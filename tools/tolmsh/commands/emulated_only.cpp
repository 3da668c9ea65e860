#include "commands/emulated_only.h"

#include "language/script_error.h"
#include "session.h"

namespace tolmsh
{

namespace
{

const char *missing(EmulatedOnly need)
{
    switch (need) {
    case EmulatedOnly::virtual_time:
        return "virtual time";
    case EmulatedOnly::injected_faults:
        return "injected faults";
    case EmulatedOnly::user_faults:
        return "user faults for the console to resolve";
    }
    return "it";
}

} // namespace

Emulation &emulation(Session &s, const std::string &what, EmulatedOnly need)
{
    if (Emulation *e = s.board().emulated())
        return *e;
    throw ScriptError(what + ": needs the emulated board (the real kernel has no " + missing(need) +
                      ")");
}

} // namespace tolmsh
