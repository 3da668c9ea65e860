#ifndef TOLMSH_PLAIN_EDITOR_H
#define TOLMSH_PLAIN_EDITOR_H

// Lines as the terminal's line discipline hands them over (its own erase and kill keys), for a
// build without libedit and for terminals that cannot show an editor. Output that comes while a
// line is typed starts on a line of its own and the prompt is shown again after it; what was typed
// stays in the terminal's line (^R shows it again).

#include <string>

#include "terminal/line_editor.h"

namespace tolmsh
{

class PlainEditor : public LineEditor
{
  public:
    explicit PlainEditor(int fd) : fd_(fd) {}

    Read read_line(const std::string &prompt, std::string &line,
                   const std::function<void()> &idle) override;
    void remember(const std::string &) override {}
    void clear_for_output() override;

  private:
    int fd_;
    std::string pending_; // read past the end of the last line
    bool reading_ = false;
    bool prompt_shown_ = false;
};

} // namespace tolmsh

#endif
