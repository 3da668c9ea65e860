#ifndef TOLMSH_OUTPUT_H
#define TOLMSH_OUTPUT_H

// Where the console's text goes: standard output (or the capture of a $(command) or a redirection)
// and standard error. Every write is flushed, so the two streams interleave in order in a pipe.
// Text a command left without its newline ("cat" of a file without one) is ended before the
// console shows anything else, so its own lines always start a line (as zsh does at its prompt).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolmsh
{

// All of text to the descriptor, again after a signal; what a reader that went away would not take
// is dropped.
void write_all(int fd, std::string_view text);

class Output
{
  public:
    // A command's output, as it is.
    void out(std::string_view text);
    // Lines of the console (strace lines, log lines, reports): on a line of their own.
    void line(std::string_view text);
    // Errors, on a line of their own.
    void err(std::string_view text);
    // Ends the line that the output left open, if any.
    void start_line();

    // While a capture is open, standard output text goes into it; captures nest.
    void begin_capture();
    std::string end_capture();
    bool capturing() const { return !captures_.empty(); }

    // Called before text reaches the terminal, so a line editor can clear its prompt line.
    void set_before_write(std::function<void()> hook) { before_write_ = std::move(hook); }

  private:
    void write(int fd, std::string_view text);

    std::vector<std::string> captures_;
    bool open_line_ = false; // standard output has text after its last newline
    std::function<void()> before_write_;
};

} // namespace tolmsh

#endif
