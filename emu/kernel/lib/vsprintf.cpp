/*
 * Formats text into a bounded buffer and parses integers from text. The printf-style functions all
 * end in vsnprintf(), which reads each conversion into a Spec and passes numbers, strings and
 * pointers to the put_ helpers. They write through an Output that goes on counting once the buffer
 * is full, so the result is the length the whole text would need; vscnprintf() and scnprintf()
 * reduce it to what was stored. simple_strtoul() and simple_strtol() share only the digit test
 * with the rest.
 */
#include <cstddef>
#include <cstdint>

#include "kernel/ksyms.h"
#include "linux/kernel.h"
#include "linux/string.h"

// The kernel's formatting rules, which differ from the C library's in places: a number always shows
// at least one digit (also "%.0d" of 0), the '0' flag pads even with a precision, '#' puts "0" or
// "0x" before zero too, %p is lower-case hex zero-padded to the pointer's width without "0x" (and
// "(null)" for a null pointer), %s of a pointer into the first page prints "(null)", and an unknown
// conversion prints '%' and leaves the character to be printed as text.

namespace kernel
{

namespace
{

// The first five mirror the characters '-', '+', ' ', '#' and '0'; flag_signed and flag_small come
// from the conversion letter.
enum : unsigned {
    flag_left = 1u << 0,
    flag_plus = 1u << 1,
    flag_space = 1u << 2,
    flag_special = 1u << 3,
    flag_zeropad = 1u << 4,
    flag_signed = 1u << 5,
    flag_small = 1u << 6,
};

// A wider test than for null alone: a field at offset 16 of a null struct has address 16 and must
// not be read either.
constexpr std::uintptr_t first_page_end = 4096;

struct Spec {
    unsigned flags = 0;
    // For width and precision -1 means not given. A width of -1 makes every padding count
    // negative, and repeat() then writes nothing.
    int width = -1;
    int precision = -1;
    unsigned base = 10;
};

// Writes what fits (size - 1 characters and the terminator) and counts everything.
class Output
{
  public:
    Output(char *buf, std::size_t size) : buf_(buf), size_(size) {}
    void put(char c)
    {
        // Past the end only pos_ moves. The last byte may get a character here, which terminate()
        // then replaces.
        if (pos_ < size_)
            buf_[pos_] = c;
        pos_++;
    }
    void repeat(char c, int n)
    {
        while (n-- > 0)
            put(c);
    }
    void terminate()
    {
        // With size 4 and "hello", put() stores "hell" and counts 5; the terminator goes to index
        // 3, leaving "hel".
        if (size_ > 0)
            buf_[pos_ < size_ ? pos_ : size_ - 1] = '\0';
    }
    std::size_t length() const { return pos_; }

  private:
    char *buf_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Builds the field in order: spaces, sign, prefix, zeros, digits, trailing spaces. pad is the room
// left by all the other parts and is set to 0 once spent, so just one kind of padding appears.
// "%+6d" of 42 has pad 6 - 2 - 0 - 1 = 3 and gives three spaces and "+42"; "%#06x" of 255 has pad
// 6 - 2 - 2 = 2 and gives "0x00ff".
void put_number(Output &out, unsigned long long num, Spec s)
{
    const char *digits = (s.flags & flag_small) ? "0123456789abcdef" : "0123456789ABCDEF";
    if (s.flags & flag_left)
        s.flags &= ~flag_zeropad;

    char sign = 0;
    if (s.flags & flag_signed) {
        if (static_cast<long long>(num) < 0) {
            sign = '-';
            // Negated as unsigned, so that the lowest long long, which has no positive
            // counterpart, still yields its magnitude.
            num = 0ULL - num;
        } else if (s.flags & flag_plus) {
            sign = '+';
        } else if (s.flags & flag_space) {
            sign = ' ';
        }
    }
    const char *prefix = "";
    if ((s.flags & flag_special) && s.base != 10)
        prefix = s.base == 8 ? "0" : ((s.flags & flag_small) ? "0x" : "0X");

    // Enough for the longest case, the 22 octal digits of a 64-bit number.
    char tmp[24];
    int ndigits = 0;
    // Tests at the end so that 0 yields a digit. The digits come out lowest first and are written
    // back to front below.
    do {
        tmp[ndigits++] = digits[num % s.base];
        num /= s.base;
    } while (num);

    // Never less than the digits there are, so a small precision cuts nothing off; "%.5d" of 42
    // gets 5 - 2 = 3 leading zeros.
    int precision = s.precision > ndigits ? s.precision : ndigits;
    int prefix_len = static_cast<int>(strlen(prefix));
    int pad = s.width - precision - prefix_len - (sign ? 1 : 0);

    if (!(s.flags & (flag_zeropad | flag_left))) {
        out.repeat(' ', pad);
        pad = 0;
    }
    if (sign)
        out.put(sign);
    for (const char *p = prefix; *p; p++)
        out.put(*p);
    if (!(s.flags & flag_left)) {
        out.repeat('0', pad);
        pad = 0;
    }
    out.repeat('0', precision - ndigits);
    while (ndigits > 0)
        out.put(tmp[--ndigits]);
    // pad is still positive here only for a left-aligned field.
    out.repeat(' ', pad);
}

void put_string(Output &out, const char *s, const Spec &spec)
{
    if (reinterpret_cast<std::uintptr_t>(s) < first_page_end)
        s = "(null)";
    int len = 0;
    // Precision is a maximum for strings: "%-5.2s" of "abc" takes len 2 and writes "ab" and three
    // spaces.
    while (s[len] && (spec.precision < 0 || len < spec.precision))
        len++;
    if (!(spec.flags & flag_left))
        out.repeat(' ', spec.width - len);
    for (int i = 0; i < len; i++)
        out.put(s[i]);
    if (spec.flags & flag_left)
        out.repeat(' ', spec.width - len);
}

void put_pointer(Output &out, const void *ptr, Spec s)
{
    if (!ptr) {
        // Goes through put_string() so that width and alignment still apply.
        put_string(out, "(null)", s);
        return;
    }
    s.flags |= flag_small;
    s.base = 16;
    // Zero-padding to full size is only for a plain %p. With 8-byte pointers, "%p" of 0x1000 gives
    // "0000000000001000", while "%6p" gives two spaces and "1000".
    if (s.width == -1) {
        s.width = static_cast<int>(2 * sizeof(void *));
        s.flags |= flag_zeropad;
    }
    put_number(out, reinterpret_cast<std::uintptr_t>(ptr), s);
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_alnum(char c)
{
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int read_number(const char *&fmt)
{
    // Moves the caller's fmt past the digits. Without any digit the result is 0, so "%.d" means
    // precision 0.
    int n = 0;
    while (is_digit(*fmt))
        n = n * 10 + (*fmt++ - '0');
    return n;
}

// Length modifiers: hh, h, l, ll (or L), z (or Z), t.
enum class Qualifier { none, hh, h, l, ll, z, t };

// Takes the list by reference because each va_arg must advance the caller's. Signed values are
// sign-extended to 64 bits, which is how put_number() finds the minus sign.
unsigned long long fetch_integer(va_list &args, Qualifier q, bool is_signed)
{
    switch (q) {
    case Qualifier::hh:
        // Small types arrive promoted to int and are cut back first: 200 becomes -56 for %hhd and
        // stays 200 for %hhu.
        return is_signed
                   ? static_cast<unsigned long long>(static_cast<signed char>(va_arg(args, int)))
                   : static_cast<unsigned char>(va_arg(args, unsigned int));
    case Qualifier::h:
        return is_signed ? static_cast<unsigned long long>(static_cast<short>(va_arg(args, int)))
                         : static_cast<unsigned short>(va_arg(args, unsigned int));
    case Qualifier::l:
        return is_signed ? static_cast<unsigned long long>(va_arg(args, long))
                         : va_arg(args, unsigned long);
    case Qualifier::ll:
        return is_signed ? static_cast<unsigned long long>(va_arg(args, long long))
                         : va_arg(args, unsigned long long);
    case Qualifier::z:
        return is_signed ? static_cast<unsigned long long>(va_arg(args, ssize_t))
                         : va_arg(args, size_t);
    case Qualifier::t:
        return static_cast<unsigned long long>(va_arg(args, __PTRDIFF_TYPE__));
    case Qualifier::none:
        break;
    }
    return is_signed ? static_cast<unsigned long long>(va_arg(args, int))
                     : va_arg(args, unsigned int);
}

} // namespace

extern "C" {

// Returns the untruncated length without the terminator. With size 0 nothing is stored, so buf may
// be null and the call only measures.
int vsnprintf(char *buf, size_t size, const char *fmt, va_list args)
{
    // A negative length turned into size_t lands here, and buf is left untouched. INT_MAX itself
    // must pass, as vsprintf() and sprintf() use it.
    if (size > static_cast<size_t>(INT_MAX)) {
        WARN_ON(1);
        return 0;
    }
    Output out(buf, size);
    va_list ap;
    // Where va_list is an array type, the parameter has decayed to a pointer and could not be
    // passed by reference to fetch_integer(); the copy can.
    va_copy(ap, args);
    while (*fmt) {
        if (*fmt != '%') {
            out.put(*fmt++);
            continue;
        }
        fmt++;
        Spec spec;
        // Flags may come in any order and repeat. A leading '0' is taken here, so a width never
        // starts with one.
        for (;; fmt++) {
            if (*fmt == '-')
                spec.flags |= flag_left;
            else if (*fmt == '+')
                spec.flags |= flag_plus;
            else if (*fmt == ' ')
                spec.flags |= flag_space;
            else if (*fmt == '#')
                spec.flags |= flag_special;
            else if (*fmt == '0')
                spec.flags |= flag_zeropad;
            else
                break;
        }
        if (is_digit(*fmt)) {
            spec.width = read_number(fmt);
        } else if (*fmt == '*') {
            fmt++;
            spec.width = va_arg(ap, int);
            if (spec.width < 0) {
                // "%*d" with -6 formats like "%-6d".
                spec.width = -spec.width;
                spec.flags |= flag_left;
            }
        }
        if (*fmt == '.') {
            fmt++;
            if (*fmt == '*') {
                fmt++;
                // A negative value acts as if no precision was given, in put_number() as in
                // put_string().
                spec.precision = va_arg(ap, int);
            } else {
                spec.precision = read_number(fmt);
            }
        }
        Qualifier q = Qualifier::none;
        if (*fmt == 'h') {
            fmt++;
            q = Qualifier::h;
            if (*fmt == 'h') {
                fmt++;
                q = Qualifier::hh;
            }
        } else if (*fmt == 'l') {
            fmt++;
            q = Qualifier::l;
            if (*fmt == 'l') {
                fmt++;
                q = Qualifier::ll;
            }
        } else if (*fmt == 'L') {
            fmt++;
            q = Qualifier::ll;
        } else if (*fmt == 'z' || *fmt == 'Z') {
            fmt++;
            q = Qualifier::z;
        } else if (*fmt == 't') {
            fmt++;
            q = Qualifier::t;
        }

        switch (*fmt) {
        case 'c': {
            fmt++;
            char c = static_cast<char>(va_arg(ap, int));
            if (!(spec.flags & flag_left))
                out.repeat(' ', spec.width - 1);
            // Even a zero character is written and counted.
            out.put(c);
            if (spec.flags & flag_left)
                out.repeat(' ', spec.width - 1);
            continue;
        }
        case 's':
            fmt++;
            put_string(out, va_arg(ap, const char *), spec);
            continue;
        case 'p':
            fmt++;
            // Extensions such as %pS are letters after the p; none is known here.
            while (is_alnum(*fmt))
                fmt++;
            put_pointer(out, va_arg(ap, const void *), spec);
            continue;
        case 'n': {
            fmt++;
            // Counts the characters so far including those that did not fit.
            std::size_t n = out.length();
            if (q == Qualifier::l)
                *va_arg(ap, long *) = static_cast<long>(n);
            else if (q == Qualifier::z)
                *va_arg(ap, size_t *) = n;
            else
                *va_arg(ap, int *) = static_cast<int>(n);
            continue;
        }
        case '%':
            fmt++;
            out.put('%');
            continue;
        case 'o':
            spec.base = 8;
            break;
        case 'x':
            spec.flags |= flag_small;
            spec.base = 16;
            break;
        case 'X':
            spec.base = 16;
            break;
        case 'd':
        case 'i':
            spec.flags |= flag_signed;
            break;
        case 'u':
            break;
        default:
            // Not a conversion: the '%' is printed and the rest is text.
            out.put('%');
            // fmt stays on the unknown character, but flags, width and length already read are
            // gone: "%5y" prints "%y". A lone '%' at the end prints itself, and the loop then
            // stops at the terminator.
            continue;
        }
        // Only the integer conversions get this far; the others have continued the loop.
        fmt++;
        put_number(out, fetch_integer(ap, q, spec.flags & flag_signed), spec);
    }
    va_end(ap);
    out.terminate();
    return static_cast<int>(out.length());
}
KERNEL_EXPORT(vsnprintf);

int vscnprintf(char *buf, size_t size, const char *fmt, va_list args)
{
    int n = vsnprintf(buf, size, fmt, args);
    // Keeps size - 1 below from wrapping round.
    if (size == 0)
        return 0;
    // For size 10, a full length of 25 returns 9, and one of 4 returns 4.
    return static_cast<size_t>(n) >= size ? static_cast<int>(size - 1) : n;
}
KERNEL_EXPORT(vscnprintf);

int snprintf(char *buf, size_t size, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(buf, size, fmt, args);
    va_end(args);
    return n;
}
KERNEL_EXPORT(snprintf);

int scnprintf(char *buf, size_t size, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int n = vscnprintf(buf, size, fmt, args);
    va_end(args);
    return n;
}
KERNEL_EXPORT(scnprintf);

int vsprintf(char *buf, const char *fmt, va_list args)
{
    // Sets no real limit: the caller must provide a buffer that holds the whole result.
    return vsnprintf(buf, INT_MAX, fmt, args);
}
KERNEL_EXPORT(vsprintf);

int sprintf(char *buf, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(buf, INT_MAX, fmt, args);
    va_end(args);
    return n;
}
KERNEL_EXPORT(sprintf);

unsigned long simple_strtoul(const char *cp, char **endp, unsigned int base)
{
    // Guesses the base from the prefix: "17" is decimal, "017" octal and "0x1f" hex. "0xg" has no
    // hex digit after the x, so it stays octal, reads 0 and stops at the x.
    if (base == 0) {
        base = 10;
        if (cp[0] == '0') {
            base = 8;
            if ((cp[1] == 'x' || cp[1] == 'X') &&
                (is_digit(cp[2]) || (cp[2] >= 'a' && cp[2] <= 'f') ||
                 (cp[2] >= 'A' && cp[2] <= 'F')))
                base = 16;
        }
    }
    if (base == 16 && cp[0] == '0' && (cp[1] == 'x' || cp[1] == 'X'))
        cp += 2;
    unsigned long result = 0;
    for (;; cp++) {
        unsigned int value;
        if (is_digit(*cp))
            value = static_cast<unsigned int>(*cp - '0');
        else if (*cp >= 'a' && *cp <= 'z')
            value = static_cast<unsigned int>(*cp - 'a' + 10);
        else if (*cp >= 'A' && *cp <= 'Z')
            value = static_cast<unsigned int>(*cp - 'A' + 10);
        else
            break;
        // Digits end at f even for a base above 16: "1z" in base 36 stops after the 1.
        if (value >= base || value > 15)
            break;
        result = result * base + value;
    }
    // Points at the first character not used, which lets the caller detect trailing text.
    if (endp)
        *endp = const_cast<char *>(cp);
    return result;
}
KERNEL_EXPORT(simple_strtoul);

long simple_strtol(const char *cp, char **endp, unsigned int base)
{
    // Only a minus directly at the start is understood; spaces and '+' are not skipped and end the
    // number at once with 0.
    if (*cp == '-')
        return -static_cast<long>(simple_strtoul(cp + 1, endp, base));
    return static_cast<long>(simple_strtoul(cp, endp, base));
}
KERNEL_EXPORT(simple_strtol);

} // extern "C"

} // namespace kernel
