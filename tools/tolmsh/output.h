#ifndef TOLMSH_OUTPUT_H
#define TOLMSH_OUTPUT_H

// Where the console's text goes: standard output (or the capture of a $(command) or a redirection)
// and standard error. Every write is flushed, so the two streams interleave in order in a pipe.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolmsh
{

class Output
{
  public:
    void out(std::string_view text);
    void err(std::string_view text);

    // While a capture is open, standard output text goes into it; captures nest.
    void begin_capture();
    std::string end_capture();

    // Called before text reaches the terminal, so a line editor can clear its prompt line.
    void set_before_write(std::function<void()> hook) { before_write_ = std::move(hook); }

  private:
    void write(int fd, std::string_view text);

    std::vector<std::string> captures_;
    std::function<void()> before_write_;
};

} // namespace tolmsh

#endif
