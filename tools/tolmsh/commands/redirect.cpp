#include "commands/redirect.h"

#include <memory>

#include "board/board_numbers.h"
#include "commands/errno_names.h"
#include "commands/processes.h"
#include "session.h"
#include "sweep/message_ledger.h"
#include "commands/user_buffer.h"

namespace tolmsh
{

namespace
{

// What the shell writes to the file, and how it went: open, writes until everything is written
// or a write fails (as the shell's full write), close.
class Redirection : public UserProgram
{
  public:
    Redirection(Board &board, Pid pid, const std::string &path, int flags, const std::string &text,
                MessageLedger *messages)
        : buffer(board, pid, BufferSpec{}, text.size(), text), path_(board, pid, {path}),
          path(path), text(text), flags(flags), messages(messages)
    {
    }

    bool next(Board &, std::optional<long> previous, Syscall &call) override
    {
        if (!previous) {
            call = {board_NR_open, {path_[0], static_cast<std::uint32_t>(flags), 0666}};
            return true;
        }
        if (step == opening) {
            opened = *previous;
            if (opened < 0)
                return false;
        } else if (step == writing) {
            written = *previous;
            if (written > 0 && messages && path == "/proc/board/msg")
                messages->sent(text.substr(done, static_cast<size_t>(written)));
            if (written > 0)
                done += static_cast<size_t>(written);
        } else {
            return false;
        }
        if (done < text.size() && (step == opening || written > 0)) {
            step = writing;
            call = {board_NR_write,
                    {static_cast<std::uint32_t>(opened),
                     buffer.address() + static_cast<UserAddr>(done),
                     static_cast<std::uint32_t>(text.size() - done)}};
            return true;
        }
        step = closing;
        call = {board_NR_close, {static_cast<std::uint32_t>(opened)}};
        return true;
    }

    UserBuffer buffer;
    UserStrings path_;
    std::string path, text;
    int flags;
    MessageLedger *messages;
    enum { opening, writing, closing } step = opening;
    size_t done = 0;
    // written holds the last write's result; it stays 0 for an empty text, which then counts as
    // success.
    long opened = 0, written = 0;
};

} // namespace

int write_to_file(Session &s, Process &p, const std::string &path, bool append,
                  const std::string &text, bool background)
{
    int flags = board_O_WRONLY | board_O_CREAT | (append ? board_O_APPEND : board_O_TRUNC);
    auto r = std::make_shared<Redirection>(s.board(), p.pid, path, flags, text, s.messages);
    BoardCommand command;
    command.name = "sh";
    command.program = r;
    // Its errors are all it shows, once it is done.
    command.show = [](const std::string &, bool) {};
    command.done = [&s, r, path] {
        if (r->opened < 0) {
            s.out.err("sh: can't create " + path + ": " + error_text(r->opened) + "\n");
            return 1;
        }
        if (r->written < 0) {
            s.out.err("sh: write error: " + error_text(r->written) + "\n");
            return 1;
        }
        return 0;
    };
    return s.processes().run(p, std::move(command), background);
}

} // namespace tolmsh
