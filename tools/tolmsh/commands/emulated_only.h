#ifndef TOLMSH_EMULATED_ONLY_H
#define TOLMSH_EMULATED_ONLY_H

// What a command needs that only the emulated board has, and the one refusal of it elsewhere.

#include <string>

#include "board/emulation.h"

namespace tolmsh
{

class Session;

enum class EmulatedOnly {
    virtual_time,    // tick, sleep, date -s, clock, timers
    injected_faults, // fail, fault sweeps
    user_faults,     // buf=fault, faults, resolve
};

// The board's emulation, for what needs it. On a board without one it throws the ScriptError
// "WHAT: needs the emulated board (the real kernel has no ...)".
Emulation &emulation(Session &s, const std::string &what, EmulatedOnly need);

} // namespace tolmsh

#endif
