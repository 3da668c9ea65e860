#include <emu/log.h>
#include "kernel/printk.h"

namespace emu
{

std::uint64_t log_mark()
{
    return kernel::log_mark();
}

std::vector<LogLine> log_since(std::uint64_t mark)
{
    return kernel::log_since(mark);
}

std::string log_open_line()
{
    return kernel::log_open_line();
}

std::optional<LogLine> log_open()
{
    return kernel::log_open();
}

std::string log_buffer()
{
    return kernel::log_buffer();
}

void log_clear()
{
    kernel::log_clear();
}

long log_bug_count()
{
    return kernel::log_bug_count();
}

std::vector<std::string> take_bug_reports()
{
    return kernel::log_take_bug_reports();
}

} // namespace emu
