#ifndef TOLMSH_LINE_EDITOR_H
#define TOLMSH_LINE_EDITOR_H

// The interactive prompt on a terminal: raw mode while a line is typed, a LineBuffer for the keys,
// a history of the lines entered. Between keys it calls an idle routine (the board's clock follows
// real time); output written meanwhile goes above the prompt line, which is then drawn again.

#include <functional>
#include <string>
#include <vector>

namespace tolmsh
{

class LineBuffer;

class LineEditor
{
  public:
    explicit LineEditor(int fd) : fd_(fd) {}

    // False at end of input (^D on an empty line, or the terminal closed). ^C gives an empty line.
    bool read_line(const std::string &prompt, std::string &line, const std::function<void()> &idle);

    // Clears the prompt line when output is about to be written while a line is being typed.
    void clear_for_output();

  private:
    void draw();

    int fd_;
    std::vector<std::string> history_;
    bool editing_ = false;
    bool drawn_ = false;
    std::string prompt_;
    const LineBuffer *buffer_ = nullptr;
};

} // namespace tolmsh

#endif
