#ifndef TOLMSH_ARGUMENTS_H
#define TOLMSH_ARGUMENTS_H

// Reading a command's arguments, with errors that name the command and the bad word.

#include <cstdint>
#include <string>

#include "commands/commands.h"
#include "commands/user_buffer.h"

namespace tolmsh
{

// The number in args[i], in [min, max]; throws ScriptError "read: bad count 'x'".
long long number_argument(const Invocation &call, size_t i, const char *what, long long min,
                          long long max);
// A 32-bit value given signed or unsigned.
uint32_t u32_argument(const Invocation &call, size_t i, const char *what);

// Removes a "buf=KIND" word from the arguments and returns its spec (Plain when there is none).
BufferSpec take_buffer_spec(Invocation &call);
// Takes a "fill=BYTE" argument out of the call's arguments: the byte (a number up to 255), or -1
// without one.
int take_fill_byte(Invocation &call);

} // namespace tolmsh

#endif
