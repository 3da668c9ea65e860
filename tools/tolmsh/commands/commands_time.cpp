// The board's clocks: sleep and tick move virtual time, date shows and sets the wall clock, timers
// lists what is due.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "language/arguments.h"
#include "commands/commands.h"
#include "commands/errno_names.h"
#include "language/script_error.h"
#include "language/numbers.h"
#include "session.h"
#include "terminal/prompt_signals.h"

#include "commands/emulated_only.h"

namespace tolmsh
{

namespace
{

// "2", "0.25", "1.5s", "250ms", "0.5ms": nanoseconds, the finest the board's clocks count.
enum class Duration { ok, bad, too_fine };

// The unit decides how many decimal places still make whole nanoseconds: 9 for seconds, 6 for
// milliseconds. ns is written only when the result is ok.
Duration parse_duration(std::string text, std::uint64_t &ns)
{
    std::uint64_t unit = 1'000'000'000;
    int digits = 9; // of a fraction that still counts whole nanoseconds
    // "ms" is tried before "s", because "250ms" ends in 's' too and would be left as "250m", which
    // the digit check refuses.
    if (text.size() > 2 && text.compare(text.size() - 2, 2, "ms") == 0) {
        unit = 1'000'000;
        digits = 6;
        text.resize(text.size() - 2);
    } else if (text.size() > 1 && text.back() == 's') {
        text.resize(text.size() - 1);
    }
    size_t dot = text.find('.');
    // Without a dot, find gives npos and substr takes the whole text.
    std::string whole = text.substr(0, dot),
                frac = dot == std::string::npos ? "" : text.substr(dot + 1);
    // Nine digits hold whole to 999999999, so its product with the unit fits 64 bits and stoull
    // cannot throw. Both ".5" and "5." are bad.
    if (whole.empty() || whole.size() > 9 ||
        whole.find_first_not_of("0123456789") != std::string::npos ||
        frac.find_first_not_of("0123456789") != std::string::npos ||
        (dot != std::string::npos && frac.empty()))
        return Duration::bad;
    // Zeros past the last counted place change nothing, so "0.2500000000" is taken, while
    // "0.0000000001" keeps its tenth digit and is too fine.
    while (frac.size() > static_cast<size_t>(digits) && frac.back() == '0')
        frac.pop_back();
    if (frac.size() > static_cast<size_t>(digits))
        return Duration::too_fine;
    // Padding turns the fraction into a count of nanoseconds: "1.5s" gives "500000000" and
    // 1500000000 ns, "0.5ms" gives "500000" and 500000 ns. It also gives stoull digits to read
    // when there is no fraction.
    frac.resize(static_cast<size_t>(digits), '0');
    ns = std::stoull(whole) * unit + std::stoull(frac);
    return Duration::ok;
}

// At the prompt time passes a second at most at a time: ^C stops a long sleep in between, and the
// kernel's messages show as they are made. A script's time passes at once, going straight from
// one timer due to the next. The board sees no difference.
constexpr std::uint64_t step_ns = 1'000'000'000;
constexpr std::uint64_t step_ticks = 100;
constexpr int interrupted_status = 130; // 128 + SIGINT, as a shell has it

// The loops ask this before each step, so a signal that comes during a step takes effect once that
// step is over.
bool stopped()
{
    return interrupt_pending() || ending_signal() != 0;
}

int sleep_command(Session &s, Invocation &call)
{
    Emulation &board = emulation(s, "sleep", EmulatedOnly::virtual_time);
    if (call.args.size() != 2)
        usage_error(call);
    std::uint64_t ns = 0;
    switch (parse_duration(call.args[1], ns)) {
    case Duration::ok:
        break;
    case Duration::bad:
        throw ScriptError("sleep: bad duration '" + call.args[1] + "'");
    case Duration::too_fine:
        throw ScriptError("sleep: '" + call.args[1] +
                          "' is finer than a nanosecond, which the board's clocks count");
    }
    while (ns > 0) {
        if (stopped())
            return interrupted_status;
        std::uint64_t step = s.interactive() ? std::min(ns, step_ns) : ns;
        board.advance_ns(step);
        ns -= step;
        if (s.interactive())
            s.show_kernel_log();
    }
    return 0;
}

int tick(Session &s, Invocation &call)
{
    Emulation &board = emulation(s, "tick", EmulatedOnly::virtual_time);
    if (call.args.size() > 2)
        usage_error(call);
    std::uint64_t n = 1;
    if (call.args.size() == 2)
        n = static_cast<std::uint64_t>(number_argument(call, 1, "tick count", 0, 1LL << 32));
    while (n > 0) {
        if (stopped())
            return interrupted_status;
        std::uint64_t step = s.interactive() ? std::min(n, step_ticks) : n;
        board.advance_ticks(step);
        n -= step;
        if (s.interactive())
            s.show_kernel_log();
    }
    return 0;
}

// gmtime_r keeps the host's time zone out of the text, which is why "UTC" can stand in the format.
// Second 0 reads "Thu Jan  1 00:00:00 UTC 1970" in the C locale, where %e pads the day with a
// space.
std::string date_text(int64_t sec)
{
    time_t t = static_cast<time_t>(sec);
    tm parts{};
    gmtime_r(&t, &parts);
    char buf[64];
    strftime(buf, sizeof buf, "%a %b %e %H:%M:%S UTC %Y", &parts);
    return buf;
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar, in 64 bits whatever the
// host's time_t (the board's own is 32 bits wide).
int64_t days_since_epoch(int64_t year, int64_t month, int64_t day)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t of_era = year - era * 400;
    const int64_t of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t of_cycle = of_era * 365 + of_era / 4 - of_era / 100 + of_year;
    return era * 146097 + of_cycle - 719468;
}

// "YYYY-MM-DD hh:mm[:ss]" or "@SECONDS[.FRACTION]" that the board's 32-bit time_t holds; false
// for anything else.
bool parse_date(const std::string &text, int64_t &sec, int64_t &usec)
{
    usec = 0;
    if (!text.empty() && text[0] == '@') {
        size_t dot = text.find('.');
        long long whole = 0;
        if (!parse_integer(text.substr(1, dot == std::string::npos ? std::string::npos : dot - 1),
                           whole, 0, INT32_MAX))
            return false;
        sec = whole;
        if (dot != std::string::npos) {
            std::string frac = text.substr(dot + 1);
            if (frac.empty() || frac.size() > 6 ||
                frac.find_first_not_of("0123456789") != std::string::npos)
                return false;
            frac.resize(6, '0');
            usec = std::stol(frac);
        }
        return true;
    }
    int year, month, day, hour, minute, second = 0;
    char tail;
    int n = sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute,
                   &second, &tail);
    if (n != 5 && n != 6)
        return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    sec = days_since_epoch(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return sec >= INT32_MIN && sec <= INT32_MAX;
}

int date(Session &s, Invocation &call)
{
    if (call.args.size() == 3 && call.args[1] == "-s") {
        int64_t sec, usec;
        if (!parse_date(call.args[2], sec, usec))
            throw ScriptError("date: invalid date '" + call.args[2] + "'");
        Emulation &board = emulation(s, "date -s", EmulatedOnly::virtual_time);
        if (long err = board.set_wall_clock(sec, usec); err < 0) {
            s.out.err("date: can't set date: " + error_text(err) + "\n");
            return 1;
        }
    } else if (call.args.size() != 1) {
        usage_error(call);
    }
    s.out.out(date_text(s.board().wall_clock().sec) + "\n");
    return 0;
}

int clock_command(Session &s, Invocation &call)
{
    Emulation &board = emulation(s, "clock", EmulatedOnly::virtual_time);
    if (call.args.size() != 1)
        usage_error(call);
    ClockTime mono = board.monotonic(), wall = s.board().wall_clock();
    char text[160];
    snprintf(text, sizeof text, "jiffies %lu\nmonotonic %lld.%09lld\nwall %lld.%06lld\n",
             board.jiffies(), static_cast<long long>(mono.sec), static_cast<long long>(mono.nsec),
             static_cast<long long>(wall.sec), static_cast<long long>(wall.nsec / 1000));
    s.out.out(text);
    return 0;
}

// One line per pending timer, in the order they will run: "EXPIRES FIRED MODULE:FUNCTION".
int timers(Session &s, Invocation &call)
{
    Emulation &board = emulation(s, "timers", EmulatedOnly::virtual_time);
    if (call.args.size() != 1)
        usage_error(call);
    for (const PendingTimer &t : board.pending_timers())
        s.out.out(std::to_string(t.expires) + " " + std::to_string(t.fired) + " " + t.module + ":" +
                  t.function + "\n");
    return 0;
}

// Each row gives the name, the synopsis, the summary, where the command runs and its handler. The
// help text is built from these strings, so a changed syntax has to be changed here as well.
const Command commands[] = {
    {"sleep", "sleep SECONDS[.FRACTION][s]|Nms",
     "let the board's time pass: due timers run, sleepers wake (^C stops it)", Command::Shell,
     sleep_command},
    {"tick", "tick [N]", "let N jiffies (10 ms each) pass", Command::Shell, tick},
    {"date", "date [-s 'YYYY-MM-DD hh:mm[:ss]'|-s @SECONDS]", "show or set the wall clock",
     Command::Shell, date},
    {"clock", "clock", "show jiffies, the monotonic clock and the wall clock", Command::Shell,
     clock_command},
    {"timers", "timers", "list the pending timers: EXPIRES FIRED MODULE:FUNCTION", Command::Shell,
     timers},
};

} // namespace

// The handlers above are local to this file and are reached through this group. command_list adds
// the colon after the title.
const CommandGroup time_commands = {"Time (virtual: it moves only when told)", commands};

} // namespace tolmsh
