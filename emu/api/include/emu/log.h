#ifndef EMU_API_LOG_H
#define EMU_API_LOG_H

// The kernel log as dmesg shows it, and the kernel's own reports of bugs.

#include <cstdint>
#include <optional>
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
// The lines completed at or after a mark whose text is still in the buffer: the buffer is a ring
// of 32 KiB, so older lines leave it, and a line it keeps only the end of is not among them.
std::vector<LogLine> log_since(std::uint64_t mark);
// The text of a line begun without its newline yet (printk continues it), or "".
std::string log_open_line();
// That line as it is so far, in the log already as on the board: its level, its text, and the seq
// it will have once complete. Null when no line is open.
std::optional<LogLine> log_open();
// The bytes of the log buffer as the kernel's syslog reads them, the board's dmesg -r: at most
// 32 KiB, from the oldest byte kept (which may be within a line), each line after its level
// ("<6>text\n"), the line still open as far as it goes.
std::string log_buffer();
// Empties the log, the open line's text included (printk goes on with that line where it was,
// without a level of its own in the buffer); marks stay valid.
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
