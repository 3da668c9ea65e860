#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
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
// The board's log buffer: 1 << CONFIG_LOG_BUF_SHIFT (15) bytes, a ring in which new text
// overwrites the oldest byte by byte, so a reader may find the oldest line begun already.
constexpr std::size_t log_buffer_bytes = std::size_t{1} << 15;
// printk formats into one buffer of this size; longer messages are cut.
constexpr std::size_t printk_buffer_bytes = 1024;

// A line of the log and where its text (after "<N>") begins in the ring's stream of bytes.
struct StoredLine {
    emu::LogLine line;
    std::uint64_t start;
};

struct Log {
    std::mutex mutex;
    // The bytes as the kernel keeps them: "<N>text\n" per line, the open line as far as it goes.
    std::array<char, log_buffer_bytes> ring{};
    std::uint64_t end = 0;    // bytes written since boot; the next goes to ring[end % size]
    std::uint64_t logged = 0; // of those, how many a reader still gets (at most the size)
    // The lines whose text is all still readable, for the host's line-by-line reading.
    std::deque<StoredLine> lines;
    std::uint64_t next_seq = 0;
    bool line_open = false;
    int open_level = default_message_loglevel;
    std::string open_text;
    std::uint64_t open_start = 0;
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

// The first byte a reader still gets.
std::uint64_t oldest_readable(const Log &l)
{
    return l.end - l.logged;
}

void emit(Log &l, char c)
{
    l.ring[l.end % log_buffer_bytes] = c;
    l.end++;
    if (l.logged < log_buffer_bytes)
        l.logged++;
}

void open_line(Log &l, int level)
{
    l.line_open = true;
    l.open_level = level;
    emit(l, '<');
    emit(l, static_cast<char>('0' + level));
    emit(l, '>');
    l.open_start = l.end;
}

void complete_line(Log &l)
{
    emit(l, '\n');
    if (l.echo) {
        std::string line = "<";
        line += std::to_string(l.open_level);
        line += '>';
        line += l.open_text;
        line += '\n';
        host::print_error(line.c_str());
    }
    l.lines.push_back(
        StoredLine{emu::LogLine{l.next_seq++, l.open_level, std::move(l.open_text)}, l.open_start});
    l.open_text.clear();
    l.line_open = false;
    while (!l.lines.empty() && l.lines.front().start < oldest_readable(l))
        l.lines.pop_front();
}

// What of the open line a reader still gets: its whole text unless its start was overwritten.
std::string open_text_readable(const Log &l)
{
    const std::uint64_t oldest = oldest_readable(l);
    if (l.open_start >= oldest)
        return l.open_text;
    const std::uint64_t lost = oldest - l.open_start;
    return lost >= l.open_text.size() ? std::string() : l.open_text.substr(lost);
}

} // namespace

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
            if (l.line_open)
                complete_line(l);
            i = 3;
        } else if (c == 'c') {
            i = 3;
        }
    }
    for (; i < len; i++) {
        if (!l.line_open) {
            open_line(l, level);
            printed += 3;
        }
        if (text[i] == '\n') {
            complete_line(l);
        } else {
            emit(l, text[i]);
            l.open_text += text[i];
            // A line continued without end keeps no more than the ring could show of it.
            if (l.open_text.size() > 2 * log_buffer_bytes) {
                const std::size_t cut = l.open_text.size() - log_buffer_bytes;
                l.open_text.erase(0, cut);
                l.open_start += cut;
            }
        }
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
    l.end = 0;
    l.logged = 0;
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
    for (const StoredLine &stored : l.lines)
        if (stored.line.seq >= mark)
            out.push_back(stored.line);
    return out;
}

std::string log_open_line()
{
    Log &l = klog();
    std::lock_guard<std::mutex> lock(l.mutex);
    return l.line_open ? open_text_readable(l) : std::string();
}

std::optional<emu::LogLine> log_open()
{
    Log &l = klog();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (!l.line_open)
        return std::nullopt;
    return emu::LogLine{l.next_seq, l.open_level, open_text_readable(l)};
}

std::string log_buffer()
{
    Log &l = klog();
    std::lock_guard<std::mutex> lock(l.mutex);
    std::string bytes;
    bytes.reserve(l.logged);
    for (std::uint64_t at = oldest_readable(l); at < l.end; at++)
        bytes += l.ring[at % log_buffer_bytes];
    return bytes;
}

// As the kernel's syslog clear: the bytes stay, but no reader gets them any more.
void log_clear()
{
    Log &l = klog();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.lines.clear();
    l.logged = 0;
    l.open_text.clear();
    l.open_start = l.end;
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
