/*
 * Converts between raw bytes and readable text: quote_bytes() and quoted() write a C-like string,
 * unescape() reads escapes back into bytes, and hex_dump() prints rows of 16. Output is appended
 * to the caller's text, which may already hold something. Lengths are passed along with the bytes
 * because data may contain zeros.
 */
#include "escape.h"

#include "lib.h"

/* Plain ASCII from space to '~', independent of the locale. */
static bool printable(uint8_t c)
{
    return c >= 0x20 && c < 0x7f;
}

static bool is_octal(char c)
{
    return c >= '0' && c <= '7';
}

/* The -1 for other characters also ends the digit loop in unescape(). */
static int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void quote_bytes(struct text *out, const uint8_t *data, size_t len, size_t limit)
{
    size_t shown = len < limit ? len : limit;
    text_addc(out, '"');
    for (size_t i = 0; i < shown; i++) {
        uint8_t c = data[i];
        const char *e = NULL;
        switch (c) {
        case '"':
            e = "\\\"";
            break;
        case '\\':
            e = "\\\\";
            break;
        case '\n':
            e = "\\n";
            break;
        case '\t':
            e = "\\t";
            break;
        case '\r':
            e = "\\r";
            break;
        case '\f':
            e = "\\f";
            break;
        case '\v':
            e = "\\v";
            break;
        }
        if (e) {
            text_adds(out, e);
        } else if (printable(c)) {
            text_addc(out, (char)c);
        } else {
            /* Shortest octal form, unless a digit follows and would be read as part of it. */
            bool digit_follows = i + 1 < shown && data[i + 1] >= '0' && data[i + 1] <= '9';
            /* Byte 1 before the character '2' becomes \0012, since \12 would read as a newline;
               before a letter it is just \1. */
            text_addf(out, digit_follows ? "\\%03o" : "\\%o", c);
        }
    }
    text_addc(out, '"');
    if (shown < len)
        text_adds(out, "...");
}

char *quoted(const char *s, size_t limit)
{
    struct text t = text_new();
    quote_bytes(&t, (const uint8_t *)s, strlen(s), limit);
    return t.s;
}

bool unescape(const char *in, struct text *out)
{
    size_t len = strlen(in);
    for (size_t i = 0; i < len; i++) {
        char c = in[i];
        /* A backslash that ends the input has nothing to escape and is kept as it is. */
        if (c != '\\' || i + 1 == len) {
            text_addc(out, c);
            continue;
        }
        char e = in[++i];
        switch (e) {
        case 'n':
            text_addc(out, '\n');
            break;
        case 't':
            text_addc(out, '\t');
            break;
        case 'r':
            text_addc(out, '\r');
            break;
        case 'a':
            text_addc(out, '\a');
            break;
        case 'b':
            text_addc(out, '\b');
            break;
        case 'f':
            text_addc(out, '\f');
            break;
        case 'v':
            text_addc(out, '\v');
            break;
        case 'e':
            text_addc(out, '\033');
            break;
        case '\\':
        case '"':
        case '\'':
            text_addc(out, e);
            break;
        case 'x': {
            int value = 0, digits = 0;
            /* At most two digits are taken: \x414 is 'A' followed by the character '4'. */
            while (digits < 2 && i + 1 < len && hex_value(in[i + 1]) >= 0)
                value = value * 16 + hex_value(in[++i]), digits++;
            /* Failure leaves the bytes decoded so far in out. */
            if (digits == 0)
                return false;
            text_addc(out, (char)value);
            break;
        }
        default:
            if (is_octal(e)) {
                /* \0NNN as echo -e writes it, or \NNN as C does: up to three octal digits. */
                int value = e - '0', digits = e == '0' ? 0 : 1;
                /* A leading 0 does not count as a digit, so \0101 and \101 both give 65, 'A'. */
                while (digits < 3 && i + 1 < len && is_octal(in[i + 1]))
                    value = value * 8 + (in[++i] - '0'), digits++;
                /* Three digits can exceed a byte: \777 is 511 and is cut to 255. */
                text_addc(out, (char)(value & 0xff));
                break;
            }
            /* An unknown escape such as \q keeps its backslash. */
            text_addc(out, '\\');
            text_addc(out, e);
        }
    }
    return true;
}

void hex_dump(struct text *out, const uint8_t *data, size_t len)
{
    for (size_t line = 0; line < len; line += 16) {
        text_addf(out, " | %05zx ", line);
        char ascii[17];
        for (size_t i = line; i < line + 16; i++) {
            if (i < len) {
                text_addf(out, " %02x", data[i]);
                ascii[i - line] = printable(data[i]) ? (char)data[i] : '.';
            } else {
                /* Blanks as wide as a byte keep the text column aligned in a short last row: 5
                   bytes are followed by 11 such gaps. */
                text_adds(out, "   ");
                ascii[i - line] = ' ';
            }
        }
        ascii[16] = '\0';
        text_addf(out, "  %s |\n", ascii);
    }
}
