#ifndef TOLMSH_SOURCES_H
#define TOLMSH_SOURCES_H

// Where lines come from: a script file, a stream (standard input, not a terminal), the interactive
// prompt, or the single command of "tolmsh -c".

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "terminal/line_editor.h"
#include "language/script.h"

namespace tolmsh
{

class FileSource : public LineSource
{
  public:
    // `file` is read to its end and closed by the source.
    FileSource(FILE *file, std::string name) : file_(file), name_(std::move(name)) {}
    ~FileSource() override;
    bool next(std::string &line) override;
    std::string name() const override { return name_; }

  private:
    FILE *file_;
    std::string name_;
};

class PromptSource : public LineSource
{
  public:
    // `idle` runs while the prompt waits for keys.
    PromptSource(LineEditor &editor, std::function<void()> idle)
        : editor_(editor), idle_(std::move(idle))
    {
    }
    // ^C on the prompt's line drops it and shows the prompt again.
    bool next(std::string &line) override;
    bool more(std::string &line) override;
    bool dropped() const override { return dropped_; }
    void entered(const std::string &command) override { editor_.remember(command); }
    std::string name() const override { return "tolmsh"; }
    bool interactive() const override { return true; }

  private:
    LineEditor &editor_;
    std::function<void()> idle_;
    bool dropped_ = false;
};

class StringSource : public LineSource
{
  public:
    explicit StringSource(std::string text) : text_(std::move(text)) {}
    bool next(std::string &line) override;
    std::string name() const override { return "-c"; }

  private:
    std::string text_;
    size_t pos_ = 0;
};

} // namespace tolmsh

#endif
