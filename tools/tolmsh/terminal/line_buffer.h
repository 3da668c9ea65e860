#ifndef TOLMSH_LINE_BUFFER_H
#define TOLMSH_LINE_BUFFER_H

// The line being edited at the interactive prompt, driven key by key: emacs keys as a shell has
// them (arrows, Home/End, Delete, ^A ^E ^B ^F ^D ^K ^U ^W ^P ^N ^L ^C) and a history. It knows
// nothing of the terminal: the editor shows text() with the cursor at cursor().

#include <cstddef>
#include <string>
#include <vector>

namespace tolmsh
{

class LineBuffer
{
  public:
    enum class Key { Edited, Unchanged, Enter, EndOfFile, Interrupt, ClearScreen };

    explicit LineBuffer(const std::vector<std::string> &history) : history_(history) {}

    // One byte from the terminal; escape sequences are collected over several calls.
    Key feed(char byte);

    const std::string &text() const { return text_; }
    size_t cursor() const { return cursor_; }

  private:
    Key key(char byte);
    Key escape(const std::string &seq);
    Key recall(size_t index);
    Key edit(std::string text, size_t cursor);
    // The character under the cursor taken out (Delete, ^D).
    Key delete_at_cursor();
    // Where the word before the cursor starts, blanks before the cursor skipped (^W, meta-b).
    size_t word_start() const;

    const std::vector<std::string> &history_;
    size_t history_index_ = history_.size(); // history_.size(): the line being typed
    std::string typed_;                      // that line, kept while the history is shown
    std::string text_;
    size_t cursor_ = 0;
    std::string pending_; // an escape sequence not yet complete
};

} // namespace tolmsh

#endif
