/*
 * Reads a command's words as numbers and takes the optional "buf=" and "fill=" words out of them.
 * The two take functions erase what they find, which moves later words down by one, so they have
 * to run before arguments are read by position.
 */
#include "language/arguments.h"

#include "language/script_error.h"
#include "language/numbers.h"

namespace tolmsh
{

long long number_argument(const Invocation &call, size_t i, const char *what, long long min,
                          long long max)
{
    // usage_error must not return, because args[i] is read right after it.
    if (i >= call.args.size())
        usage_error(call);
    long long value = 0;
    if (!parse_integer(call.args[i], value, min, max))
        throw ScriptError(call.args[0] + ": bad " + what + " '" + call.args[i] + "'");
    return value;
}

uint32_t u32_argument(const Invocation &call, size_t i, const char *what)
{
    if (i >= call.args.size())
        usage_error(call);
    uint32_t value = 0;
    if (!parse_u32(call.args[i], value))
        throw ScriptError(call.args[0] + ": bad " + what + " '" + call.args[i] + "'");
    return value;
}

BufferSpec take_buffer_spec(Invocation &call)
{
    BufferSpec spec;
    // Starts after the command's name and stops at the first match; a second "buf=" word stays
    // among the arguments.
    for (size_t i = 1; i < call.args.size(); i++) {
        if (call.args[i].compare(0, 4, "buf=") != 0)
            continue;
        if (!parse_buffer_spec(call.args[i].substr(4), spec))
            throw ScriptError(call.args[0] + ": bad buffer '" + call.args[i] + "'");
        call.args.erase(call.args.begin() + static_cast<long>(i));
        break;
    }
    return spec;
}

int take_fill_byte(Invocation &call)
{
    for (size_t i = 1; i < call.args.size(); i++) {
        if (call.args[i].compare(0, 5, "fill=") != 0)
            continue;
        long long value = 0;
        // The number may be in any base parse_integer knows: "fill=0x41" gives 65.
        if (!parse_integer(call.args[i].substr(5), value, 0, 255))
            throw ScriptError(call.args[0] + ": bad fill byte '" + call.args[i] + "'");
        call.args.erase(call.args.begin() + static_cast<long>(i));
        return static_cast<int>(value);
    }
    return -1;
}

} // namespace tolmsh
