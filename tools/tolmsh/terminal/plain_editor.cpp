/*
 * Reads lines from a terminal that does its own line editing. read_line loops over complete lines
 * in pending_, the signal flags and a short poll, and runs the idle routine when the poll times
 * out. Output during that routine can call clear_for_output, which ends the prompt's row and
 * clears prompt_shown_; the loop then shows the prompt again.
 */
#include "terminal/plain_editor.h"

#include <cerrno>
#include <cstring>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "terminal/output.h"
#include "terminal/prompt_signals.h"

namespace tolmsh
{

namespace
{

// The longest wait in one poll, and so roughly the pace of the idle routine while no input comes.
constexpr int idle_interval_ms = 10;

// For the time a line is typed in a UTF-8 locale, the terminal's erase takes a whole character.
class Utf8Erase
{
  public:
    explicit Utf8Erase(int fd) : fd_(fd)
    {
        if (strcmp(nl_langinfo(CODESET), "UTF-8") != 0 || tcgetattr(fd_, &saved_) != 0)
            return;
        termios changed = saved_;
        changed.c_iflag |= IUTF8;
        // set_ is true only if the flag was off and is now on, so the destructor leaves settings
        // alone that it did not change.
        set_ = changed.c_iflag != saved_.c_iflag && tcsetattr(fd_, TCSANOW, &changed) == 0;
    }
    ~Utf8Erase()
    {
        if (set_)
            tcsetattr(fd_, TCSANOW, &saved_);
    }
    Utf8Erase(const Utf8Erase &) = delete;
    Utf8Erase &operator=(const Utf8Erase &) = delete;

  private:
    int fd_;
    termios saved_{};
    bool set_ = false;
};

} // namespace

LineEditor::Read PlainEditor::read_line(const std::string &prompt, std::string &line,
                                        const std::function<void()> &idle)
{
    Utf8Erase erase(fd_);
    reading_ = true;
    write_all(fd_, prompt);
    prompt_shown_ = true;
    Read result = Read::End;
    for (;;) {
        // Looked at before any wait: when one read brings "a\nb\n", this call returns "a" and the
        // next returns "b" without reading.
        if (size_t nl = pending_.find('\n'); nl != std::string::npos) {
            line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            result = Read::Line;
            break;
        }
        // Comes before the interrupt test, so a session that is ending returns End even if ^C came
        // too.
        if (ending_signal())
            break;
        if (interrupt_pending()) {
            // The terminal dropped what was typed and showed "^C".
            clear_interrupt();
            pending_.clear();
            write_all(fd_, "\n");
            result = Read::Interrupted;
            break;
        }
        pollfd p = {fd_, POLLIN, 0};
        int ready = poll(&p, 1, idle_interval_ms);
        // A signal ends the poll with EINTR; the loop then goes round and looks at the flags.
        // Other errors count as the end of input.
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0) {
            // Only a timeout runs the idle routine, not a poll cut short by a signal.
            if (ready == 0 && idle)
                idle();
            if (!prompt_shown_) {
                write_all(fd_, prompt);
                prompt_shown_ = true;
            }
            continue;
        }
        char buf[512];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0) {
            pending_.append(buf, static_cast<size_t>(n));
            continue;
        }
        // End of input: a last line without its newline still counts.
        if (!pending_.empty()) {
            line = std::move(pending_);
            pending_.clear();
            result = Read::Line;
        }
        break;
    }
    reading_ = false;
    // The prompt's row has no newline yet at the end of input, so what is written next would
    // follow it on the same row.
    if (result == Read::End)
        write_all(fd_, "\n");
    return result;
}

void PlainEditor::clear_for_output()
{
    // prompt_shown_ turns false here, so several writes in one idle run cost one newline and the
    // prompt comes back once.
    if (reading_ && prompt_shown_) {
        write_all(fd_, "\n");
        prompt_shown_ = false;
    }
}

} // namespace tolmsh
