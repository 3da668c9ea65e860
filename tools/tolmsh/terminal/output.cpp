/*
 * Sends console text to the innermost capture or to a descriptor, and tracks in open_line_ whether
 * standard output stands in mid-line.
 */
#include "terminal/output.h"

#include <cerrno>
#include <unistd.h>

namespace tolmsh
{

void write_all(int fd, std::string_view text)
{
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        // A write may take only part of the text; the loop goes on with the rest.
        text.remove_prefix(static_cast<size_t>(n));
    }
}

void Output::out(std::string_view text)
{
    if (!captures_.empty()) {
        captures_.back().append(text);
        return;
    }
    write(STDOUT_FILENO, text);
    if (!text.empty())
        open_line_ = text.back() != '\n';
}

void Output::line(std::string_view text)
{
    // Captured text never reaches the terminal, so the line left open there must not be ended.
    if (captures_.empty())
        start_line();
    out(text);
}

void Output::err(std::string_view text)
{
    start_line();
    write(STDERR_FILENO, text);
}

void Output::start_line()
{
    if (open_line_)
        write(STDOUT_FILENO, "\n");
    open_line_ = false;
}

void Output::begin_capture()
{
    captures_.emplace_back();
}

std::string Output::end_capture()
{
    // Needs an open capture: back() on an empty vector is undefined.
    std::string text = std::move(captures_.back());
    captures_.pop_back();
    return text;
}

void Output::write(int fd, std::string_view text)
{
    // Empty text returns before the hook, so the prompt is not cleared for nothing.
    if (text.empty())
        return;
    if (before_write_)
        before_write_();
    write_all(fd, text);
}

} // namespace tolmsh
