#ifndef EMU_KERNEL_PRINTK_H
#define EMU_KERNEL_PRINTK_H

// The kernel log buffer: a 32 KiB ring of bytes as the board keeps it, read whole or line by line,
// the line still open, and the count of bug reports. Its host side is emu/log.h.

#include <cstddef>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include <emu/log.h>

namespace kernel
{

// Adds printk output (already formatted) to the log; the result is what printk returns.
int log_store(const char *text, std::size_t len);
// Counts a bug report whose headline is already in the log.
void log_count_bug(const std::string &headline);
// Empties the log (at boot). Bug reports are kept: one made while the board before was shut down
// must still fail the run that caused it.
void log_reset();

// The log as the host reads it (emu/log.h).
std::uint64_t log_mark();
std::vector<emu::LogLine> log_since(std::uint64_t mark);
std::string log_open_line();
std::optional<emu::LogLine> log_open();
std::string log_buffer();
void log_clear();
long log_bug_count();
std::vector<std::string> log_take_bug_reports();

} // namespace kernel

#endif
