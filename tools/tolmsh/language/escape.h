#ifndef TOLMSH_ESCAPE_H
#define TOLMSH_ESCAPE_H

// Text in and out of the console: data shown as strace shows it, data typed with C escapes, and the
// hex dump of a buffer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolmsh
{

// Bytes as a quoted C string the way strace prints them: printable ASCII as is, the usual escapes
// (\n \t ...), anything else in octal. At most `limit` bytes are shown; "..." follows the closing
// quote when the data was cut.
std::string quote_bytes(const uint8_t *data, size_t len, size_t limit);
inline std::string quote_text(std::string_view s, size_t limit)
{
    return quote_bytes(reinterpret_cast<const uint8_t *>(s.data()), s.size(), limit);
}

// Decodes the escapes of `echo -e` and C strings: \n \t \r \a \b \f \v \\ \" \' \0NNN or \NNN
// (octal), \xHH; any other backslash stays as it is. Returns false on a \x without a hex digit.
bool unescape(std::string_view in, std::string &out);

// One line per 16 bytes in strace's dump style:
//  | 00000  68 65 6c 6c 6f 0a                                hello.           |
std::string hex_dump(const uint8_t *data, size_t len);

} // namespace tolmsh

#endif
