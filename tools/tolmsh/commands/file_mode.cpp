#include "commands/file_mode.h"

#include "board/board_numbers.h"

namespace tolmsh
{

namespace
{

constexpr unsigned setuid_bit = 04000, setgid_bit = 02000, sticky_bit = 01000;

bool parse_octal(std::string_view text, unsigned &mode)
{
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '7')
            return false;
        value = value * 8 + static_cast<unsigned>(c - '0');
        // Checking after each digit keeps value from overflowing, however long the text. Leading
        // zeros do no harm: "0000644" is 0644.
        if (value > 07777)
            return false;
    }
    mode = value;
    return true;
}

// The bits of who ('u', 'g', 'o') within the permission bits.
unsigned who_bits(char who)
{
    // Each class brings its own special bit, setuid, setgid or sticky, so that "u+s" sets 04000
    // and leaves 02000 alone.
    switch (who) {
    case 'u':
        return 04700;
    case 'g':
        return 02070;
    default:
        return 01007; // 'o'
    }
}

// The permissions of class `from` of mode, copied to every class ("g=u").
unsigned copied(char from, unsigned mode)
{
    // The class is shifted down to a value from 0 to 7, and times 0111 repeats it in all three
    // places. For "g=u" on 0640 that is 6, then 0666, which the caller masks to 0060.
    unsigned rwx = from == 'u' ? (mode >> 6) & 7 : from == 'g' ? (mode >> 3) & 7 : mode & 7;
    return rwx * 0111;
}

// One clause: [ugoa]* then one or more of [+-=] with permissions [rwxXst]* or one of [ugo].
bool apply_clause(std::string_view clause, unsigned &mode)
{
    size_t at = 0;
    unsigned who = 0;
    for (;
         at < clause.size() && std::string_view("ugoa").find(clause[at]) != std::string_view::npos;
         at++)
        who |= clause[at] == 'a' ? 07777 : who_bits(clause[at]);
    // No class letter means every class, with the special bits, so "+t" needs no letter before it.
    if (who == 0)
        who = 07777;
    // This refuses a clause without an operator, such as "u", and the empty clause that a doubled
    // or trailing comma leaves.
    if (at == clause.size())
        return false;
    while (at < clause.size()) {
        char op = clause[at++];
        if (op != '+' && op != '-' && op != '=')
            return false;
        unsigned bits = 0;
        if (at < clause.size() &&
            std::string_view("ugo").find(clause[at]) != std::string_view::npos) {
            // The bits come from mode as the earlier operators have left it, not from the base.
            bits = copied(clause[at++], mode);
        } else {
            // The first character that is no permission letter ends the list; the outer loop then
            // takes it as the next operator, as in "u+r-w", or refuses it.
            for (; at < clause.size(); at++) {
                char p = clause[at];
                if (p == 'r')
                    bits |= 0444;
                else if (p == 'w')
                    bits |= 0222;
                else if (p == 'x')
                    bits |= 0111;
                else if (p == 'X')
                    bits |= (mode & 0111) ? 0111 : 0;
                else if (p == 's')
                    bits |= setuid_bit | setgid_bit;
                else if (p == 't')
                    bits |= sticky_bit;
                else
                    break;
            }
        }
        // The letters set bits for all classes and who cuts them down: "go=r" gives 0444 & 03077,
        // which is 0044. With '=' the other bits of who are cleared, so 0755 becomes 0744.
        bits &= who;
        if (op == '+')
            mode |= bits;
        else if (op == '-')
            mode &= ~bits;
        else
            mode = (mode & ~(who & 07777)) | bits;
    }
    return true;
}

} // namespace

bool parse_file_mode(std::string_view text, unsigned base, unsigned &mode)
{
    if (text.empty())
        return false;
    if (text[0] >= '0' && text[0] <= '9')
        return parse_octal(text, mode);
    // File type bits in base are dropped, so the result stays within 07777.
    unsigned result = base & 07777;
    for (size_t start = 0;;) {
        size_t comma = text.find(',', start);
        // For the last clause comma is npos, and substr cuts the oversized length at the end of
        // the text.
        std::string_view clause = text.substr(start, comma - start);
        if (!apply_clause(clause, result))
            return false;
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    mode = result;
    return true;
}

std::string mode_string(unsigned mode)
{
    unsigned type = mode & board_S_IFMT;
    std::string m = type == board_S_IFDIR   ? "d"
                    : type == board_S_IFCHR ? "c"
                    : type == board_S_IFBLK ? "b"
                    : type == board_S_IFIFO ? "p"
                                            : "-";
    const char *rwx = "rwxrwxrwx";
    for (int bit = 0; bit < 9; bit++)
        m += (mode & (0400u >> bit)) ? rwx[bit] : '-';
    // The special bits take the execute places, lower case where execute is set as well.
    const struct {
        unsigned bit;
        size_t place;
        char letter;
    } special[] = {{setuid_bit, 3, 's'}, {setgid_bit, 6, 's'}, {sticky_bit, 9, 't'}};
    for (const auto &s : special)
        if (mode & s.bit)
            m[s.place] = m[s.place] == 'x' ? s.letter : static_cast<char>(s.letter - 'a' + 'A');
    return m;
}

} // namespace tolmsh
