#include "terminal/line_editor.h"

#include <cerrno>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "terminal/line_buffer.h"
#include "terminal/output.h"

namespace tolmsh
{

namespace
{

constexpr int idle_interval_ms = 10;

// Raw keys for the time a line is typed; output keeps its newline translation.
class RawMode
{
  public:
    explicit RawMode(int fd) : fd_(fd)
    {
        ok_ = tcgetattr(fd_, &saved_) == 0;
        if (!ok_)
            return;
        termios raw = saved_;
        raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON | BRKINT | ISTRIP | INPCK);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(fd_, TCSADRAIN, &raw);
    }
    ~RawMode()
    {
        if (ok_)
            tcsetattr(fd_, TCSADRAIN, &saved_);
    }
    RawMode(const RawMode &) = delete;
    RawMode &operator=(const RawMode &) = delete;

  private:
    int fd_;
    termios saved_{};
    bool ok_ = false;
};

} // namespace

bool LineEditor::read_line(const std::string &prompt, std::string &line,
                           const std::function<void()> &idle)
{
    LineBuffer buffer(history_);
    RawMode raw(fd_);
    prompt_ = prompt;
    buffer_ = &buffer;
    editing_ = true;
    draw();

    bool got_line = false;
    for (;;) {
        pollfd p = {fd_, POLLIN, 0};
        int ready = poll(&p, 1, idle_interval_ms);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0) {
            if (idle)
                idle();
            if (!drawn_)
                draw();
            continue;
        }
        char byte;
        ssize_t n = read(fd_, &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        LineBuffer::Key key = buffer.feed(byte);
        if (key == LineBuffer::Key::Enter) {
            line = buffer.text();
            got_line = true;
            break;
        }
        if (key == LineBuffer::Key::EndOfFile)
            break;
        if (key == LineBuffer::Key::Interrupt) {
            write_all(fd_, "^C");
            line.clear();
            got_line = true;
            break;
        }
        if (key == LineBuffer::Key::ClearScreen)
            write_all(fd_, "\033[H\033[2J");
        if (key != LineBuffer::Key::Unchanged)
            draw();
    }
    editing_ = false;
    buffer_ = nullptr;
    write_all(fd_, "\r\n");
    if (got_line && !line.empty() && (history_.empty() || history_.back() != line))
        history_.push_back(line);
    return got_line;
}

void LineEditor::clear_for_output()
{
    if (editing_ && drawn_) {
        write_all(fd_, "\r\033[K");
        drawn_ = false;
    }
}

void LineEditor::draw()
{
    // The whole line again, then the cursor back to its place: lines are short at a console.
    std::string s = "\r" + prompt_ + buffer_->text() + "\033[K\r";
    size_t column = prompt_.size() + buffer_->cursor();
    if (column > 0)
        s += "\033[" + std::to_string(column) + "C";
    write_all(fd_, s);
    drawn_ = true;
}

} // namespace tolmsh
