/*
 * Parses and prints numbers for the console, with parse_integer doing the checks for parse_u32
 * too.
 */
#include "language/numbers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tolmsh
{

bool parse_integer(std::string_view text, long long &value, long long min, long long max)
{
    // strtoll needs a terminating NUL, which a string_view does not promise.
    std::string s(text);
    if (s.empty() || s.find_first_of(" \t\n") != std::string::npos)
        return false;
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < min || v > max)
        return false;
    value = v;
    return true;
}

bool parse_u32(std::string_view text, uint32_t &value)
{
    long long v = 0;
    if (!parse_integer(text, v, INT32_MIN, UINT32_MAX))
        return false;
    // The conversion wraps negative values: -1 becomes 0xffffffff.
    value = static_cast<uint32_t>(v);
    return true;
}

std::string hex(uint32_t value)
{
    char buf[16];
    snprintf(buf, sizeof buf, "%#x", value);
    return buf;
}

} // namespace tolmsh
