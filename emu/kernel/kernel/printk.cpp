/*
 * Turns printk output into numbered lines in a bounded in-memory log that the host can read back.
 * Formatted text goes through log_store, which gathers characters in one open line and moves it to
 * the list at each newline, where the oldest lines make room. Bug headlines are kept apart from
 * the lines, so emptying the log does not lose them. One mutex guards all of this state.
 */
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <emu/log.h>
#include "host/program.h"
#include "kernel/ksyms.h"
#include "kernel/printk.h"
#include "linux/kernel.h"

namespace kernel
{

namespace
{

constexpr int default_message_loglevel = 4;
// The board's log buffer holds 128 KiB; older lines leave it.
constexpr std::size_t log_buffer_bytes = 128 * 1024;
// printk formats into one buffer of this size; longer messages are cut.
constexpr std::size_t printk_buffer_bytes = 1024;

struct Log {
    std::mutex mutex;
    std::deque<emu::LogLine> lines;
    // The cost of the completed lines, each its text plus 4; the open line is not counted.
    std::size_t bytes = 0;
    // Neither log_reset nor log_clear sets this back, so a mark taken before them does not match
    // older numbers again.
    std::uint64_t next_seq = 0;
    bool line_open = false;
    int open_level = default_message_loglevel;
    std::string open_text;
    long bugs = 0;
    std::vector<std::string> untaken_bugs;
    // TOLM_KLOG=1 in the environment copies every line to stderr, to follow a test's kernel.
    bool echo = host::env_set("TOLM_KLOG");
};

Log &klog()
{
    static Log *l = new Log;
    return *l;
}

// The caller holds l.mutex. At 64 bytes each, 2048 lines of 60 characters fill the buffer exactly,
// and the next one pushes out the first.
void complete_line(Log &l)
{
    if (l.echo) {
        std::string line = "<";
        line += std::to_string(l.open_level);
        line += '>';
        line += l.open_text;
        line += '\n';
        host::print_error(line.c_str());
    }
    l.bytes += l.open_text.size() + 4;
    l.lines.push_back(emu::LogLine{l.next_seq++, l.open_level, std::move(l.open_text)});
    l.open_text.clear();
    l.line_open = false;
    while (l.bytes > log_buffer_bytes && !l.lines.empty()) {
        l.bytes -= l.lines.front().text.size() + 4;
        l.lines.pop_front();
    }
}

} // namespace

// Each line opened here adds 3 to the result, as if it carried a level prefix: "<3>bad\n" is 7
// characters and gives 10. Only a prefix at the very start is recognised, so both lines of
// "<3>a\nb\n" get level 3.
int log_store(const char *text, std::size_t len)
{
    Log &l = klog();
    std::lock_guard<std::mutex> lock(l.mutex);
    int printed = static_cast<int>(len);
    int level = default_message_loglevel;
    std::size_t i = 0;
    // A leading "<N>" sets the level and starts a new line; "<d>" a new line at the default level;
    // "<c>" continues the open line. Without any, the text continues the open line.
    if (len >= 3 && text[0] == '<' && text[2] == '>') {
        char c = text[1];
        if ((c >= '0' && c <= '7') || c == 'd') {
            if (c != 'd')
                level = c - '0';
            // A new level ends a line that was left without its newline; otherwise the two
            // messages would run together.
            if (l.line_open)
                complete_line(l);
            i = 3;
        } else if (c == 'c') {
            i = 3;
        }
    }
    for (; i < len; i++) {
        if (!l.line_open) {
            l.line_open = true;
            l.open_level = level;
            printed += 3;
        }
        if (text[i] == '\n')
            complete_line(l);
        else
            l.open_text += text[i];
    }
    return printed;
}

void log_count_bug(const std::string &headline)
{
    Log &l = klog();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.bugs++;
    l.untaken_bugs.push_back(headline);
}

void log_reset()
{
    Log &l = klog();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.lines.clear();
    l.bytes = 0;
    l.line_open = false;
    l.open_text.clear();
}

extern "C" {

int vprintk(const char *fmt, va_list args)
{
    char buf[printk_buffer_bytes];
    // vscnprintf gives the number of characters stored, not the length wanted, so a cut message
    // stores at most 1023.
    int n = vscnprintf(buf, sizeof buf, fmt, args);
    return log_store(buf, static_cast<std::size_t>(n));
}
KERNEL_EXPORT(vprintk);

int printk(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int n = vprintk(fmt, args);
    va_end(args);
    return n;
}
KERNEL_EXPORT(printk);

} // extern "C"

std::uint64_t log_mark()
{
    Log &l = klog();
    std::lock_guard<std::mutex> lock(l.mutex);
    // A line gets its number when it is completed, so one still open at the mark is later included
    // by log_since.
    return l.next_seq;
}

std::vector<emu::LogLine> log_since(std::uint64_t mark)
{
    Log &l = klog();
    std::lock_guard<std::mutex> lock(l.mutex);
    std::vector<emu::LogLine> out;
    for (const emu::LogLine &line : l.lines)
        if (line.seq >= mark)
            out.push_back(line);
    return out;
}

std::string log_open_line()
{
    Log &l = klog();
    std::lock_guard<std::mutex> lock(l.mutex);
    return l.line_open ? l.open_text : std::string();
}

void log_clear()
{
    Log &l = klog();
    std::lock_guard<std::mutex> lock(l.mutex);
    // Unlike log_reset, this leaves the open line, and text that follows still continues it.
    l.lines.clear();
    l.bytes = 0;
}

long log_bug_count()
{
    Log &l = klog();
    std::lock_guard<std::mutex> lock(l.mutex);
    return l.bugs;
}

std::vector<std::string> log_take_bug_reports()
{
    Log &l = klog();
    std::lock_guard<std::mutex> lock(l.mutex);
    std::vector<std::string> taken;
    // The swap hands out each headline once; the count in bugs stays as it is.
    taken.swap(l.untaken_bugs);
    return taken;
}

} // namespace kernel
