/*
 * Sends text to the innermost open capture or, with none open, to standard output; error text
 * skips captures, and both streams share one hook and write loop.
 */
#include "output.h"

#include <cerrno>
#include <unistd.h>

namespace tolmsh
{

void Output::out(std::string_view text)
{
    if (!captures_.empty()) {
        captures_.back().append(text);
        return;
    }
    write(STDOUT_FILENO, text);
}

void Output::err(std::string_view text)
{
    write(STDERR_FILENO, text);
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
    if (text.empty())
        return;
    if (before_write_)
        before_write_();
    // write may take only part of the text, so the rest is sent again.
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the reader went away; nothing sensible is left to do with the text
        text.remove_prefix(static_cast<size_t>(n));
    }
}

} // namespace tolmsh
