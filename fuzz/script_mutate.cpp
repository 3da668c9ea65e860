/*
 * Changes a script, held as a list of lines, in one to four rounds and returns a text for each
 * change. A round picks a line and draws what happens to it: lines are dropped, doubled, swapped
 * or inserted, words are replaced, removed or added, or a single character is edited. Word changes
 * split the line at blanks and write it back joined by single spaces; the others work on the list
 * or the raw text. Each round sees the result of the one before, so the line numbers in the texts
 * hold for that moment only.
 */
#include "script_mutate.h"

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

namespace fuzz
{

namespace
{

// Among them are both sides of the limits of 8, 16, 31 and 32 bits: 255 and 256, 65535 and 65536,
// 2147483647 and 2147483648, 4294967295 and 4294967296. As text they keep their sign, base and
// excess width.
const std::vector<std::string> numbers = {
    "0",          "1",       "-1",         "2",          "3",           "7",
    "64",         "255",     "256",        "4095",       "4096",        "4097",
    "65535",      "65536",   "2147483647", "2147483648", "-2147483648", "4294967295",
    "4294967296", "1000000", "0x7fffffff", "0xffffffff", "0x80000000",  "99999999999"};

// Each entry is one word without blanks, since it takes the place of a single word and a later
// round may split the line again. Backslashes are doubled for C++: the script gets the four
// characters \x00, not a zero byte.
const std::vector<std::string> tokens = {"buf=fault",
                                         "buf=short:1",
                                         "buf=short:0",
                                         "buf=null",
                                         "buf=unmapped",
                                         "buf=kernel",
                                         "buf=readonly",
                                         "buf=0x1000",
                                         "O_RDWR",
                                         "O_WRONLY",
                                         "O_RDONLY|O_NONBLOCK",
                                         "O_RDWR|O_CREAT|O_TRUNC",
                                         "O_ACCMODE",
                                         "O_APPEND",
                                         "O_LARGEFILE",
                                         "POLLIN",
                                         "POLLOUT|POLLIN",
                                         "POLLPRI",
                                         "-KILL",
                                         "-TERM",
                                         "-USR1",
                                         "-STOP",
                                         "SIGUSR1",
                                         "SIGKILL",
                                         "catch",
                                         "ignore",
                                         "restart",
                                         "default",
                                         "&",
                                         "$fd",
                                         "$?",
                                         "\"\"",
                                         "\"\\x00\"",
                                         "\"a\\nb\"",
                                         "int:1",
                                         "int:-1",
                                         "buf:0",
                                         "buf:65536",
                                         "data:\\x01\\x02",
                                         "FIONBIO",
                                         "FIOASYNC",
                                         "FIOQSIZE",
                                         "FIONREAD",
                                         "FIGETBSZ",
                                         "0x20007001",
                                         "0xc0047400",
                                         "/dev/null",
                                         "/dev/console",
                                         "/dev/tty",
                                         "/proc/devices",
                                         "/proc/modules",
                                         "/proc/driver/tolm",
                                         "/x",
                                         "/",
                                         "SEEK_END",
                                         "10ms",
                                         "0.5",
                                         "fail"};

// Whole lines, inserted as they are or behind a process name; unlike tokens they may hold several
// words.
const std::vector<std::string> commands = {"tick",
                                           "tick 100",
                                           "sleep 1",
                                           "sleep 999999",
                                           "resolve",
                                           "resolve fail",
                                           "faults",
                                           "wait",
                                           "ps",
                                           "lsof",
                                           "lsmod",
                                           "dmesg",
                                           "dmesg -c",
                                           "dmesg -r",
                                           "set log on",
                                           "set dump on",
                                           "set strsize 0",
                                           "set echo on",
                                           "clock",
                                           "fail kmalloc 1",
                                           "fail kmalloc 3",
                                           "fail off",
                                           "rmmod tolm",
                                           "rmmod tolm_probe_attach",
                                           "insmod tolm.ko",
                                           "exit 0",
                                           "proc extra",
                                           "proc child sh",
                                           "cat /proc/modules",
                                           "cat /proc/devices",
                                           "ls -l /dev",
                                           "echo -n partial > /dev/console",
                                           "date -s @0",
                                           "kill -KILL sh",
                                           "mknod /dev/t c 254 0",
                                           "open /dev/t O_RDWR",
                                           "close 3",
                                           "dup 0",
                                           "read 0 1",
                                           "write 1 hi",
                                           "poll 0:POLLIN 10",
                                           "poll 0:POLLIN -1 &"};

std::vector<std::string> words_of(const std::string &line)
{
    // Quotes mean nothing here: echo "a b" gives three words, the last two being "a and b".
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

std::string join(const std::vector<std::string> &words)
{
    // Not an exact inverse of words_of: indentation is lost and runs of blanks become single
    // spaces.
    std::string out;
    for (const std::string &w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// The processes a script names with "NAME:" or makes with "proc NAME".
std::vector<std::string> processes_of(const std::vector<std::string> &lines)
{
    // sh is there from the start, so the result is never empty and pick has something to take. The
    // set also drops repeats and sorts, so the order of names does not depend on the order of
    // lines.
    std::set<std::string> found = {"sh"};
    static const std::regex prefix(R"(^\s*([a-z][a-z0-9_]*):\s)");
    static const std::regex proc(R"(^\s*proc\s+([a-z][a-z0-9_]*))");
    for (const std::string &l : lines) {
        std::smatch m;
        // The prefix is tried first and a line gives one name at most: "a: proc b" adds a.
        if (std::regex_search(l, m, prefix) || std::regex_search(l, m, proc))
            found.insert(m[1]);
    }
    return std::vector<std::string>(found.begin(), found.end());
}

bool is_number(const std::string &w)
{
    // The whole word must match: -1, 0x1f and 10ms do, 0.5 and 3:POLLIN do not.
    static const std::regex number(R"(^-?(0x[0-9a-fA-F]+|[0-9]+)(ms)?$)");
    return std::regex_match(w, number);
}

// A line to change: one with a command, not a comment or a blank.
std::size_t command_line(const std::vector<std::string> &lines, Rng &rng)
{
    // Sixteen tries bound the search in a script of nothing but comments and blanks; after that
    // any line will do, so the caller must cope with one that has no words. lines must not be
    // empty.
    for (int tries = 0; tries < 16; tries++) {
        const std::size_t i = rng.below(lines.size());
        const std::vector<std::string> w = words_of(lines[i]);
        if (!w.empty() && w[0][0] != '#')
            return i;
    }
    return rng.below(lines.size());
}

} // namespace

std::vector<std::string> mutate_script(std::vector<std::string> &lines, const Corpus &corpus,
                                       Rng &rng)
{
    std::vector<std::string> done;
    // Worked out once from the script as given; names that come in with inserted lines are not
    // picked up.
    const std::vector<std::string> procs = processes_of(lines);
    const unsigned count = 1 + static_cast<unsigned>(rng.below(4));
    for (unsigned n = 0; n < count; n++) {
        // An earlier round may have dropped the last line, and command_line needs one to draw
        // from.
        if (lines.empty())
            lines.push_back("");
        const std::size_t i = command_line(lines, rng);
        std::vector<std::string> w = words_of(lines[i]);
        // A copy, because erase and insert below move or destroy the line it came from.
        const std::string before = lines[i];
        // In the cases, continue ends the round with its change already made, or with none; break
        // goes on to the code after the switch, which writes w back.
        switch (rng.below(12)) {
        case 0:
            lines.erase(lines.begin() + static_cast<long>(i));
            done.push_back("line " + std::to_string(i + 1) + " dropped: " + before);
            continue;
        case 1:
            lines.insert(lines.begin() + static_cast<long>(i), before);
            done.push_back("line " + std::to_string(i + 1) + " twice: " + before);
            continue;
        case 2: {
            const std::size_t j = rng.below(lines.size());
            std::swap(lines[i], lines[j]);
            done.push_back("lines " + std::to_string(i + 1) + " and " + std::to_string(j + 1) +
                           " swapped");
            continue;
        }
        case 3: {
            if (corpus.empty())
                continue;
            const std::string &other = rng.pick(corpus);
            lines.insert(lines.begin() + static_cast<long>(i), other);
            done.push_back("before line " + std::to_string(i + 1) + ": " + other);
            continue;
        }
        case 4: {
            std::string c = rng.pick(commands);
            if (rng.chance(40))
                c = rng.pick(procs) + ": " + c;
            lines.insert(lines.begin() + static_cast<long>(i), c);
            done.push_back("before line " + std::to_string(i + 1) + ": " + c);
            continue;
        }
        case 5:
        case 6: {
            if (w.empty())
                continue;
            // A number for a number more often than not, else any word.
            std::vector<std::size_t> at;
            for (std::size_t k = 0; k < w.size(); k++)
                if (is_number(w[k]))
                    at.push_back(k);
            // If the line has numbers, 70 draws in 100 choose among them; the rest choose any
            // word, the command itself included. For "read 3 100", at holds 1 and 2.
            const std::size_t k =
                !at.empty() && rng.chance(70) ? rng.pick(at) : rng.below(w.size());
            // Drawn apart from the place, so a number may give way to a token and a name to a
            // number.
            w[k] = rng.chance(50) ? rng.pick(numbers) : rng.pick(tokens);
            break;
        }
        case 7:
            if (w.size() < 2)
                continue;
            // The index runs from 1 to size - 1, so the first word stays: of three words the
            // second or the third goes.
            w.erase(w.begin() + static_cast<long>(1 + rng.below(w.size() - 1)));
            break;
        case 8:
            w.push_back(rng.chance(50) ? "&" : rng.pick(tokens));
            break;
        case 9:
            if (w.empty())
                continue;
            // The name becomes a word of its own in front; a line that already had one keeps it
            // behind the new one.
            w.insert(w.begin(), rng.pick(procs) + ":");
            break;
        case 10: {
            // A number inside a word: "@86400.5", "short:3", "3:POLLIN", "int:1".
            static const std::regex digits("[0-9]+");
            std::vector<std::size_t> at;
            for (std::size_t k = 0; k < w.size(); k++)
                if (std::regex_search(w[k], digits))
                    at.push_back(k);
            if (at.empty())
                continue;
            std::string &word = w[rng.pick(at)];
            // Offsets and lengths: "@86400.5" gives (1, 5) and (7, 1). There is at least one,
            // because the word was chosen for having a digit.
            std::vector<std::pair<std::size_t, std::size_t>> runs;
            for (auto it = std::sregex_iterator(word.begin(), word.end(), digits);
                 it != std::sregex_iterator(); ++it)
                runs.emplace_back(static_cast<std::size_t>(it->position()),
                                  static_cast<std::size_t>(it->length()));
            const auto [pos, len] = runs[rng.below(runs.size())];
            std::string number = rng.pick(numbers);
            // A minus sign is kept only at the front of the word: -1 turns 3:POLLIN into -1:POLLIN
            // but short:3 into short:1.
            if (number[0] == '-' && pos > 0)
                number.erase(0, 1);
            word.replace(pos, len, number);
            break;
        }
        // The one draw left, 11, edits the raw line, so its blanks are kept and a quote or a space
        // may land inside a word.
        default: {
            static const std::string specials = "'\"\\$()&#|>< \t=:x0";
            std::string &l = lines[i];
            // at may equal the size: an insertion there appends, while an erasure is pulled back
            // to the last character. An empty line can only grow.
            const std::size_t at = rng.below(l.size() + 1);
            if (rng.chance(50) && !l.empty())
                l.erase(std::min(at, l.size() - 1), 1);
            else
                l.insert(at, 1, specials[rng.below(specials.size())]);
            done.push_back("line " + std::to_string(i + 1) + ": " + l);
            continue;
        }
        }
        lines[i] = join(w);
        done.push_back("line " + std::to_string(i + 1) + ": " + lines[i]);
    }
    return done;
}

} // namespace fuzz
