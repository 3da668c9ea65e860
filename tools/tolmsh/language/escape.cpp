/*
 * Converts between raw bytes and the text a user sees or types. quote_bytes and hex_dump turn
 * bytes into text, and unescape turns typed escapes into bytes; they share only the small
 * character tests at the top and keep no state.
 */
#include "language/escape.h"

#include <cstdio>

namespace tolmsh
{

namespace
{

bool printable(uint8_t c)
{
    return c >= 0x20 && c < 0x7f;
}

bool is_octal(char c)
{
    return c >= '0' && c <= '7';
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string quote_bytes(const uint8_t *data, size_t len, size_t limit)
{
    // With a limit of 0 and some data the result is an empty pair of quotes followed by "...".
    size_t shown = len < limit ? len : limit;
    std::string out = "\"";
    for (size_t i = 0; i < shown; i++) {
        uint8_t c = data[i];
        switch (c) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\t':
            out += "\\t";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\f':
            out += "\\f";
            continue;
        case '\v':
            out += "\\v";
            continue;
        }
        if (printable(c)) {
            out += static_cast<char>(c);
            continue;
        }
        // Shortest octal form, unless a digit follows and would be read as part of it.
        bool digit_follows = i + 1 < shown && data[i + 1] >= '0' && data[i + 1] <= '9';
        char buf[8];
        // Byte 1 before the character '2' becomes \0012, since \12 would read back as a newline;
        // before a letter it is just \1.
        if (digit_follows)
            snprintf(buf, sizeof buf, "\\%03o", c);
        else
            snprintf(buf, sizeof buf, "\\%o", c);
        out += buf;
    }
    out += '"';
    if (shown < len)
        out += "...";
    return out;
}

bool unescape(std::string_view in, std::string &out)
{
    // Cleared before reading, so in must not be a view of out. After a false return, out holds
    // what was decoded up to the bad escape.
    out.clear();
    for (size_t i = 0; i < in.size(); i++) {
        char c = in[i];
        // A backslash that ends the text has nothing to escape and is kept.
        if (c != '\\' || i + 1 == in.size()) {
            out += c;
            continue;
        }
        char e = in[++i];
        switch (e) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'a':
            out += '\a';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'v':
            out += '\v';
            break;
        case 'e':
            out += '\033';
            break;
        case '\\':
        case '"':
        case '\'':
            out += e;
            break;
        case 'x': {
            int value = 0, digits = 0;
            // Takes two digits at most, so \x4142 is the byte 0x41 followed by the text "42".
            while (digits < 2 && i + 1 < in.size() && hex_value(in[i + 1]) >= 0)
                value = value * 16 + hex_value(in[++i]), digits++;
            if (digits == 0)
                return false;
            out += static_cast<char>(value);
            break;
        }
        default:
            if (is_octal(e)) {
                // \0NNN as echo -e writes it, or \NNN as C does: up to three octal digits.
                int value = e - '0', digits = 1;
                // The leading 0 does not count as one of the three digits, so \0101 and \101 both
                // give 'A'.
                if (e == '0')
                    digits = 0;
                while (digits < 3 && i + 1 < in.size() && is_octal(in[i + 1]))
                    value = value * 8 + (in[++i] - '0'), digits++;
                // Three octal digits can exceed a byte: \777 is 511 and is cut to 255.
                out += static_cast<char>(value & 0xff);
                break;
            }
            out += '\\';
            out += e;
        }
    }
    return true;
}

std::string hex_dump(const uint8_t *data, size_t len)
{
    std::string out;
    for (size_t line = 0; line < len; line += 16) {
        char buf[32];
        snprintf(buf, sizeof buf, " | %05zx ", line);
        out += buf;
        std::string ascii;
        for (size_t i = line; i < line + 16; i++) {
            if (i < len) {
                snprintf(buf, sizeof buf, " %02x", data[i]);
                out += buf;
                ascii += printable(data[i]) ? static_cast<char>(data[i]) : '.';
            } else {
                // Pads a short last line with the width of one byte's column, so that its text
                // part lines up with the lines above.
                out += "   ";
                ascii += ' ';
            }
        }
        out += "  " + ascii + " |\n";
    }
    return out;
}

} // namespace tolmsh
