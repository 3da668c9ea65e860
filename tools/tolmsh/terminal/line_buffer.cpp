/*
 * Turns the terminal's bytes into edits of one line held in text_ and cursor_. feed gathers an
 * escape sequence in pending_ across calls and gives other bytes straight to key; a finished
 * sequence goes to escape, which maps most of them to the matching control key. Changes to the
 * text or the cursor end in edit, which tells Edited from Unchanged by comparing. Positions count
 * bytes, not characters.
 */
#include "terminal/line_buffer.h"

namespace tolmsh
{

namespace
{

constexpr char ctrl(char c)
{
    // The low five bits are the control code: 'C' is 0x43, so ctrl('C') is 0x03. It is constexpr
    // because the case labels in key need constants.
    return static_cast<char>(c & 0x1f);
}

bool word_char(char c)
{
    return c != ' ' && c != '\t';
}

} // namespace

LineBuffer::Key LineBuffer::feed(char byte)
{
    if (pending_.empty() && byte != '\033')
        return key(byte);
    // For Delete, ESC, '[' and '3' each return Unchanged and stay in pending_; '~' is neither a
    // digit nor ';', so it completes the sequence. A lone ESC waits for the byte that follows it.
    pending_ += byte;
    // ESC [ ... final byte, ESC O x, or ESC x (a meta key).
    if (pending_.size() == 1)
        return Key::Unchanged;
    if (pending_[1] == '[') {
        if (pending_.size() == 2 || (byte >= '0' && byte <= '9') || byte == ';')
            return Key::Unchanged;
    } else if (pending_[1] == 'O' && pending_.size() == 2) {
        return Key::Unchanged;
    }
    std::string seq = std::move(pending_);
    // A moved-from string has no promised content, and the next byte must find pending_ empty to
    // be read as a plain key.
    pending_.clear();
    return escape(seq);
}

LineBuffer::Key LineBuffer::key(char byte)
{
    switch (byte) {
    case '\r':
    case '\n':
        return Key::Enter;
    case ctrl('C'):
        return Key::Interrupt;
    case ctrl('D'):
        if (text_.empty())
            return Key::EndOfFile;
        return delete_at_cursor();
    case ctrl('L'):
        return Key::ClearScreen;
    case ctrl('A'):
        return edit(text_, 0);
    case ctrl('E'):
        return edit(text_, text_.size());
    case ctrl('B'):
        return edit(text_, cursor_ > 0 ? cursor_ - 1 : 0);
    case ctrl('F'):
        return edit(text_, cursor_ < text_.size() ? cursor_ + 1 : cursor_);
    case ctrl('K'):
        return edit(text_.substr(0, cursor_), cursor_);
    case ctrl('U'):
        return edit(text_.substr(cursor_), 0);
    // With "echo abc def" and the cursor at 8, the word starts at 5: the text becomes "echo  def"
    // and the cursor 5.
    case ctrl('W'): {
        size_t start = word_start();
        return edit(text_.substr(0, start) + text_.substr(cursor_), start);
    }
    case ctrl('P'):
        return recall(history_index_ - 1);
    case ctrl('N'):
        return recall(history_index_ + 1);
    case ctrl('H'):
    case 0x7f:
        if (cursor_ == 0)
            return Key::Unchanged;
        return edit(text_.substr(0, cursor_ - 1) + text_.substr(cursor_), cursor_ - 1);
    // A tab goes in as a blank; unchanged, it would be dropped by the test for control codes
    // below.
    case '\t':
        byte = ' ';
        break;
    }
    // Where char is signed, bytes from 0x80 up are negative; without the cast the parts of a
    // multi-byte character would be dropped here.
    if (static_cast<unsigned char>(byte) < 0x20)
        return Key::Unchanged;
    return edit(text_.substr(0, cursor_) + byte + text_.substr(cursor_), cursor_ + 1);
}

LineBuffer::Key LineBuffer::escape(const std::string &seq)
{
    if (seq == "\033[A" || seq == "\033OA")
        return key(ctrl('P'));
    if (seq == "\033[B" || seq == "\033OB")
        return key(ctrl('N'));
    if (seq == "\033[C" || seq == "\033OC")
        return key(ctrl('F'));
    if (seq == "\033[D" || seq == "\033OD")
        return key(ctrl('B'));
    if (seq == "\033[H" || seq == "\033OH" || seq == "\033[1~" || seq == "\033[7~")
        return key(ctrl('A'));
    if (seq == "\033[F" || seq == "\033OF" || seq == "\033[4~" || seq == "\033[8~")
        return key(ctrl('E'));
    if (seq == "\033[3~")
        return delete_at_cursor();
    if (seq == "\033b")
        return edit(text_, word_start());
    // Blanks first, then the word: in "ab cd" the cursor goes from 0 to 2, and from 2 to 5.
    if (seq == "\033f") {
        size_t pos = cursor_;
        while (pos < text_.size() && !word_char(text_[pos]))
            pos++;
        while (pos < text_.size() && word_char(text_[pos]))
            pos++;
        return edit(text_, pos);
    }
    return Key::Unchanged; // a key this editor does not use
}

LineBuffer::Key LineBuffer::recall(size_t index)
{
    // index wraps below zero to a huge value: no older entry.
    if (index > history_.size() || index == history_index_)
        return Key::Unchanged;
    // Saved only on leaving the typed line, as a step between two entries would overwrite it with
    // an entry. Changes made to a recalled entry are not kept: the next step replaces them.
    if (history_index_ == history_.size())
        typed_ = text_;
    history_index_ = index;
    const std::string &line = index == history_.size() ? typed_ : history_[index];
    return edit(line, line.size());
}

// Takes the text by value, so callers may pass text_ itself when only the cursor moves.
LineBuffer::Key LineBuffer::edit(std::string text, size_t cursor)
{
    if (text == text_ && cursor == cursor_)
        return Key::Unchanged;
    text_ = std::move(text);
    cursor_ = cursor;
    return Key::Edited;
}

LineBuffer::Key LineBuffer::delete_at_cursor()
{
    // Past the last byte there is nothing to delete, and substr(cursor_ + 1) would throw.
    if (cursor_ == text_.size())
        return Key::Unchanged;
    return edit(text_.substr(0, cursor_) + text_.substr(cursor_ + 1), cursor_);
}

size_t LineBuffer::word_start() const
{
    // In "ls  /dev " with the cursor at 9, the first loop stops at 8 and the second at 4. Without
    // a word before the cursor the result is 0.
    size_t pos = cursor_;
    while (pos > 0 && !word_char(text_[pos - 1]))
        pos--;
    while (pos > 0 && word_char(text_[pos - 1]))
        pos--;
    return pos;
}

} // namespace tolmsh
