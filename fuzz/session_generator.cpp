/*
 * Turns a seed into a console script, drawn from one random engine held by Generator.
 * generate_session first writes a fixed preamble that loads modules, makes nodes and opens the
 * board's control files, then calls step once per requested line; step picks a kind of action and
 * fills it in through the smaller drawing helpers. script_text joins the preamble to a step list
 * given separately, so a cut list runs under the same setup. The draws share one sequence, so
 * adding, removing or moving one changes what later draws yield for the same seed.
 */
#include "session_generator.h"

#include <cstdio>
#include <random>

namespace tolm_fuzz
{

namespace
{

constexpr unsigned process_count = 4;
constexpr unsigned descriptors_per_process = 2;

class Generator
{
  public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    // A number from 0 to n - 1, both ends included. n must be at least 1: with 0, n - 1 wraps to
    // the largest unsigned value.
    unsigned below(unsigned n)
    {
        return std::uniform_int_distribution<unsigned>(0, n - 1)(random_);
    }
    bool chance(unsigned percent) { return below(100) < percent; }
    template <typename T, std::size_t N>
    const T &pick(const T (&items)[N])
    {
        return items[below(N)];
    }

    std::string process() { return "p" + std::to_string(below(process_count)); }
    // A process's descriptors are kept in variables of its own: $p0f1.
    std::string descriptor(const std::string &process)
    {
        return "$" + process + "f" + std::to_string(below(descriptors_per_process));
    }

    // Bytes as the console's escapes, so that every byte value can be sent.
    std::string bytes(unsigned length)
    {
        std::string out;
        for (unsigned i = 0; i < length; i++) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", below(256));
            out += hex;
        }
        return out;
    }

    unsigned message_length()
    {
        static const unsigned lengths[] = {0,   1,   2,   7,   16,  31,  64,   100,  127, 128,
                                           200, 255, 256, 300, 511, 512, 1000, 1024, 2048};
        // Half the lengths are 0 to 79; the rest come from the table, where pairs such as 127 and
        // 128 or 511 and 512 meet at a power of two.
        return chance(50) ? below(80) : pick(lengths);
    }

    // The buffer of a call: mostly good, else one of the console's kinds.
    std::string buffer()
    {
        static const char *const kinds[] = {
            " buf=short:1",  " buf=short:8", " buf=short:100", " buf=unmapped",   " buf=kernel",
            " buf=readonly", " buf=null",    " buf=fault",     " buf=0x7fff0000",
        };
        // Empty 65 times in 100, which leaves the call without a buf= word. The kinds start with a
        // blank, so a caller appends the result as it is.
        return chance(65) ? "" : pick(kinds);
    }

    std::string ioctl_code()
    {
        static const char *const named[] = {"TOLM_IOC_NETINFO", "TOLM_IOC_NETSTAT_POLL",
                                            "TOLM_IOC_RESET_STATS", "FIONBIO", "FIONREAD"};
        // tolm's codes with a neighbouring number, direction or size.
        static const std::uint32_t near[] = {0xc0646b40, 0x80586b41, 0x80106b44, 0xc0646b3f,
                                             0xc0646b41, 0x40646b40, 0x80646b40, 0xc0656b40,
                                             0xc0636b40, 0x80586b42, 0x80106b43, 0x80106b45,
                                             0x20646b40, 0x00006b40, 0x6b40,     0xc0646c40};
        char code[16];
        // A third each: a name, a near code, or any 32-bit value from the engine. The longest
        // number, 0x and eight digits with the terminator, takes 11 of the 16 bytes.
        switch (below(3)) {
        case 0:
            return pick(named);
        case 1:
            std::snprintf(code, sizeof code, "%#x", pick(near));
            return code;
        default:
            std::snprintf(code, sizeof code, "%#x", static_cast<unsigned>(random_()));
            return code;
        }
    }

    std::string ioctl_argument()
    {
        // The last name is 16 characters, as long as the field that find_device copies, so it has
        // no room there for a zero byte.
        static const char *const interfaces[] = {"lo", "eth0", "nosuch", "abcdefghijklmnop"};
        // Cases 0 to 4 give a word with a colon, the others a bare number; step tells them apart
        // by that colon, so a new form has to keep to it.
        switch (below(7)) {
        case 0:
            return std::string("netinfo:") + pick(interfaces);
        case 1:
            return std::string("reset:") + pick(interfaces);
        case 2:
            return "poll:" + std::to_string(below(3) * 100) + "," + std::to_string(below(3));
        case 3:
            return "buf:" + std::to_string(below(120));
        case 4:
            return "int:" + std::to_string(below(4));
        case 5:
            return "0x80000000";
        default:
            return std::to_string(below(4096));
        }
    }

    // The board's control files are written by two processes of their own, so that a hold
    // that waits (a source's semaphore taken twice) keeps only one of them.
    std::string board() { return "b" + std::to_string(below(2)) + ": "; }

    std::string step()
    {
        std::string p = process(), f = descriptor(p);
        // The number of labels is an action's weight: opening has 3 of 22, closing 2, polling 1. A
        // new action needs its own label and a larger bound, as default takes what is left, now
        // only 21.
        switch (below(22)) {
        case 0:
        case 1:
        case 2: {
            static const char *const modes[] = {"O_RDONLY", "O_WRONLY", "O_RDWR", "3"};
            std::string mode = pick(modes);
            if (chance(40))
                mode += "|O_NONBLOCK";
            // Minor 0's read side most: messages queue only while a reader holds it.
            unsigned minor = below(3);
            // This replaces the minor and the mode drawn above. With the third of the other 65 in
            // 100 that draw 0 anyway, about 57 of 100 opens go to minor 0.
            if (chance(35))
                minor = 0, mode = chance(50) ? "O_RDONLY" : "O_RDONLY|O_NONBLOCK";
            // f carries the $ that reads a variable; the assignment takes the bare name, so $p0f1
            // becomes p0f1 = open. The closing & keeps a call that sleeps from holding up the
            // steps after it.
            return p + ": " + f.substr(1) + " = open /dev/tolm" + std::to_string(minor) + " " +
                   mode + " &";
        }
        case 3:
        case 4:
            return p + ": close " + f + " &";
        case 5:
        case 6:
        case 7: {
            static const unsigned counts[] = {0, 1, 16, 64, 128, 232, 231, 233, 512, 4096};
            return p + ": read " + f + " " + std::to_string(pick(counts)) + buffer() + " &";
        }
        case 8:
            return p + ": write " + f + " \"" + bytes(below(40)) + "\"" + buffer() + " &";
        case 9: {
            static const char *const events[] = {"POLLIN", "POLLOUT", "POLLIN|POLLOUT"};
            // With -1 poll waits without a limit; the script still goes on, because the call runs
            // in the background.
            static const char *const timeouts[] = {"0", "10", "100", "-1"};
            return p + ": poll " + f + ":" + pick(events) + " " + pick(timeouts) + buffer() + " &";
        }
        case 10:
        case 11: {
            // A buffer kind needs a pointer argument; a number goes as it is.
            std::string arg = ioctl_argument();
            bool pointer = arg.find(':') != std::string::npos;
            return p + ": ioctl " + f + " " + ioctl_code() + " " + arg + (pointer ? buffer() : "") +
                   " &";
        }
        case 12:
        case 13:
        case 14: {
            // From the sender process, so that a send that sleeps leaves the shell free.
            return "sender: write $m \"" + bytes(message_length()) + "\" &";
        }
        case 15: {
            static const char *const lines[] = {"tolm_cub 01",
                                                "tolm_cub 82",
                                                "tolm_usb_bad_probe 01",
                                                "tolm_usb_probe_II 01 02",
                                                "hold tolm_cub",
                                                "release tolm_cub",
                                                "hold tolm_usb_probe_II",
                                                "release tolm_usb_probe_II"};
            return board() + "write $events \"" + pick(lines) + "\\n\" &";
        }
        case 16:
            return board() + "write $dtmf \"" + std::to_string(below(12)) + "\\n\" &";
        case 17:
            return board() + "write $net \"tx lo " + std::to_string(1 + below(4)) + " " +
                   std::to_string(60 + below(1400)) + "\\n\" &";
        case 18: {
            static const char *const times[] = {"tick", "tick 3", "tick 50", "sleep 0.25"};
            return pick(times);
        }
        case 19: {
            // Mostly caught; now and then one that ends the process, which closes its files.
            static const char *const signals[] = {"USR1", "USR1", "USR1", "USR1", "USR1",
                                                  "USR1", "USR1", "USR1", "USR1", "TERM"};
            return std::string("kill -") + pick(signals) + " " + p;
        }
        case 20: {
            static const char *const actions[] = {"catch", "restart", "ignore"};
            // Changes what a later USR1 does to p, which the preamble set to catch, so the kill
            // step can meet any of the three settings.
            return "trap " + p + " USR1 " + pick(actions);
        }
        default:
            return chance(50) ? "resolve" : "resolve fail";
        }
    }

  private:
    std::mt19937 random_;
};

} // namespace

Session generate_session(std::uint32_t seed, unsigned steps)
{
    Generator g(seed);
    Session s;
    // The order matters: the mknod lines read the major number from /proc/driver/tolm, so they
    // follow the loading of tolm, and sender must exist before it opens the file that step writes
    // to through $m.
    s.preamble = {
        "# tolm_fuzz seed " + std::to_string(seed),
        "modprobe board_voice",
        "modprobe tolm",
        "insmod board_msg.ko",
        "insmod board_net.ko",
        "mknod /dev/tolm0 c $(cat /proc/driver/tolm) 0",
        "mknod /dev/tolm1 c $(cat /proc/driver/tolm) 1",
        "mknod /dev/tolm2 c $(cat /proc/driver/tolm) 2",
        "proc sender",
        "sender: m = open /proc/board/msg O_WRONLY",
    };
    for (const char *b : {"b0", "b1"}) {
        s.preamble.push_back(std::string("proc ") + b);
        s.preamble.push_back(std::string(b) + ": events = open /proc/board/events O_WRONLY");
        s.preamble.push_back(std::string(b) + ": dtmf = open /proc/board/dtmf O_WRONLY");
        s.preamble.push_back(std::string(b) + ": net = open /proc/board/net O_WRONLY");
    }
    for (unsigned i = 0; i < process_count; i++) {
        std::string p = "p" + std::to_string(i);
        s.preamble.push_back("proc " + p);
        s.preamble.push_back("trap " + p + " USR1 catch");
        // Descriptors that no open made yet: calls on them fail with EBADF.
        for (unsigned d = 0; d < descriptors_per_process; d++)
            s.preamble.push_back(p + "f" + std::to_string(d) + "=99");
    }
    for (unsigned i = 0; i < steps; i++)
        s.steps.push_back(g.step());
    return s;
}

// Reads only the preamble of s: s.steps is not used, and a caller that wants the whole session
// passes it as steps.
std::string script_text(const Session &s, const std::vector<std::string> &steps)
{
    std::string text;
    for (const std::string &line : s.preamble)
        text += line + "\n";
    for (const std::string &line : steps)
        text += line + "\n";
    return text;
}

} // namespace tolm_fuzz
