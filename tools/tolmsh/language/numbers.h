#ifndef TOLMSH_NUMBERS_H
#define TOLMSH_NUMBERS_H

// Numbers as a script writes them: decimal, 0x hex or 0 octal, with an optional sign; and in hex
// as the console shows them.

#include <cstdint>
#include <string>
#include <string_view>

namespace tolmsh
{

// The whole of `text` as a number in [min, max]; false otherwise.
bool parse_integer(std::string_view text, long long &value, long long min, long long max);
// The same for a 32-bit value given either signed or unsigned ("-1" and "0xffffffff" alike).
bool parse_u32(std::string_view text, uint32_t &value);

// "0x1f" ("0" for 0), as strace shows addresses and bits it has no name for.
std::string hex(uint32_t value);

} // namespace tolmsh

#endif
