#include "commands/redirect.h"

#include "commands/errno_names.h"
#include "commands/processes.h"
#include "session.h"
#include "sweep/message_ledger.h"
#include "commands/user_buffer.h"

#include <emu/fs.h>

#include <emu/fcntl.h>

namespace tolmsh
{

int write_to_file(Session &s, Process &p, const std::string &path, bool append,
                  const std::string &text)
{
    UserBuffer buffer(p.pid, BufferSpec{}, text.size(), text);
    long opened = 0, written = 0;
    int flags = emu::board_O_WRONLY | emu::board_O_CREAT |
                (append ? emu::board_O_APPEND : emu::board_O_TRUNC);
    s.processes().run(p, "sh", [&] {
        opened = emu::sys_open(path.c_str(), flags, 0666);
        if (opened < 0)
            return;
        // As the shell's full write: on until everything is written or the write fails.
        for (size_t done = 0; done < text.size(); done += static_cast<size_t>(written)) {
            written = emu::sys_write(static_cast<int>(opened),
                                     buffer.address() + static_cast<emu::UserAddr>(done),
                                     static_cast<uint32_t>(text.size() - done));
            if (written <= 0)
                break;
            if (s.messages && path == "/proc/board/msg")
                s.messages->sent(text.substr(done, static_cast<size_t>(written)));
        }
        emu::sys_close(static_cast<int>(opened));
    });
    if (opened < 0) {
        s.out.err("sh: can't create " + path + ": " + error_text(opened) + "\n");
        return 1;
    }
    if (written < 0) {
        s.out.err("sh: write error: " + error_text(written) + "\n");
        return 1;
    }
    return 0;
}

} // namespace tolmsh
