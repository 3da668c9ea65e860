/*
 * Writes a command's output to a file of the board with emulated system calls made in the given
 * process. write_to_file puts the text and a user-memory copy of it into a Redirection,
 * ProcessTable::run executes write_all on that, and the results left there become the error line
 * and the status. The record is shared because a blocked write outlives write_to_file: run then
 * throws and the process keeps the record.
 */
#include "commands/redirect.h"

#include <memory>

#include "commands/errno_names.h"
#include "commands/processes.h"
#include "session.h"
#include "sweep/message_ledger.h"
#include "commands/user_buffer.h"

#include <emu/fs.h>

#include <emu/fcntl.h>

namespace tolmsh
{

namespace
{

// What the shell writes to the file, and how it went.
struct Redirection {
    Redirection(emu::Pid pid, const std::string &path, int flags, const std::string &text,
                MessageLedger *messages)
        : buffer(pid, BufferSpec{}, text.size(), text), path(path), text(text), flags(flags),
          messages(messages)
    {
    }

    UserBuffer buffer;
    std::string path, text;
    int flags;
    MessageLedger *messages;
    // written holds the last write's result; it stays 0 for an empty text, which then counts as
    // success.
    long opened = 0, written = 0;
};

void write_all(Redirection &r)
{
    r.opened = emu::sys_open(r.path.c_str(), r.flags, 0666);
    if (r.opened < 0)
        return;
    // As the shell's full write: on until everything is written or the write fails.
    for (size_t done = 0; done < r.text.size(); done += static_cast<size_t>(r.written)) {
        // A short write is continued behind what was taken: if 4 of 10 bytes went out, the next
        // write starts at offset 4 with 6 left.
        r.written = emu::sys_write(static_cast<int>(r.opened),
                                   r.buffer.address() + static_cast<emu::UserAddr>(done),
                                   static_cast<uint32_t>(r.text.size() - done));
        if (r.written <= 0)
            break;
        // Only the bytes the kernel accepted are recorded, piece by piece.
        if (r.messages && r.path == "/proc/board/msg")
            r.messages->sent(r.text.substr(done, static_cast<size_t>(r.written)));
    }
    emu::sys_close(static_cast<int>(r.opened));
}

} // namespace

int write_to_file(Session &s, Process &p, const std::string &path, bool append,
                  const std::string &text)
{
    int flags = emu::board_O_WRONLY | emu::board_O_CREAT |
                (append ? emu::board_O_APPEND : emu::board_O_TRUNC);
    auto r = std::make_shared<Redirection>(p.pid, path, flags, text, s.messages);
    s.processes().run(p, "sh", r, write_all);
    if (r->opened < 0) {
        s.out.err("sh: can't create " + path + ": " + error_text(r->opened) + "\n");
        return 1;
    }
    if (r->written < 0) {
        s.out.err("sh: write error: " + error_text(r->written) + "\n");
        return 1;
    }
    return 0;
}

} // namespace tolmsh
