#ifndef EMU_API_LOG_H
#define EMU_API_LOG_H

// The kernel log as dmesg shows it, and the kernel's own reports of bugs.

#include <cstdint>
#include <string>
#include <vector>

namespace emu
{

struct LogLine {
    std::uint64_t seq; // position in the log; log_mark() gives the next one
    int level;         // 0 (emergency) to 7 (debug)
    std::string text;  // without the level prefix and the newline
};

// The position of the next line to be completed.
std::uint64_t log_mark();
// The whole lines completed at or after a mark (the oldest may have left the buffer).
std::vector<LogLine> log_since(std::uint64_t mark);
// The text of a line begun without its newline yet (printk continues it), or "".
std::string log_open_line();
// Empties the log; marks stay valid.
void log_clear();

// Kernel reports of bugs since the program started (a reboot does not forget them): BUG and
// WARNING reports, sleeping in atomic context, an up of a semaphore nobody holds, a semaphore or
// wait queue used uninitialised, leaks, tasks hung at shutdown ... Each is also in the log.
long log_bug_count();
// The headlines of the reports not yet taken, and takes them: a test that expects a report takes
// it, so that a check at the end of the test sees only the unexpected ones.
std::vector<std::string> take_bug_reports();

} // namespace emu

#endif
