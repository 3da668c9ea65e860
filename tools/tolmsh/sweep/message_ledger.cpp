#include "sweep/message_ledger.h"

#include <algorithm>
#include <set>

#include "language/escape.h"

#include "board/board_numbers.h"

namespace tolmsh
{

// Modules that send no message of their own accord; with any other loaded (a test module that
// sends from a timer), the console does not see every send.
bool MessageLedger::only_known_senders() const
{
    static const std::set<std::string> known = {"tolm", "board_events", "board_msg", "board_voice",
                                                "board_net"};
    for (const LoadedModule &m : board_.loaded_modules())
        if (!known.count(m.name))
            return false;
    return true;
}

void MessageLedger::sent(const std::string &bytes)
{
    if (!only_known_senders())
        tracked_ = false;
    queued_.push_back(bytes);
}

std::string MessageLedger::read(const std::string &bytes)
{
    // Looked at again here, since a module may have been loaded after the last send.
    if (tracked_ && !only_known_senders())
        tracked_ = false;
    if (!tracked_)
        return "";
    // The queue is searched before the delivered list, so the same bytes sent twice may be read
    // twice. With a, b, c queued, reading b drops a and b and leaves c; a read of a after that is
    // reported.
    auto it = std::find(queued_.begin(), queued_.end(), bytes);
    if (it != queued_.end()) {
        // The ones before it were lost: they can never come after it.
        queued_.erase(queued_.begin(), it + 1);
        delivered_.push_back(bytes);
        return "";
    }
    std::string why;
    if (std::find(delivered_.begin(), delivered_.end(), bytes) != delivered_.end())
        why = "a message delivered twice: " + message_text(bytes);
    else
        why = "a message read that was not sent or was overtaken: " + message_text(bytes);
    broken_.push_back(why);
    return why;
}

namespace
{

const OpenFileInfo *open_file(const std::vector<OpenFileInfo> &files, int fd)
{
    for (const OpenFileInfo &f : files)
        if (f.fd == fd)
            return &f;
    return nullptr;
}

} // namespace

bool writes_board_msg(Board &board, Pid pid, int fd)
{
    std::vector<OpenFileInfo> files = board.open_files(pid);
    const OpenFileInfo *f = open_file(files, fd);
    return f && f->path == "/proc/board/msg";
}

bool reads_tolm_minor(Board &board, Pid pid, int fd, unsigned int minor)
{
    std::vector<OpenFileInfo> files = board.open_files(pid);
    const OpenFileInfo *f = open_file(files, fd);
    NodeInfo node;
    if (!f || f->path.empty() || board.stat(f->path, node) != 0)
        return false;
    return (node.mode & board_S_IFMT) == board_S_IFCHR && node.minor == minor &&
           board.char_device_name(node.major, node.minor) == "tolm";
}

std::string message_text(const std::string &bytes)
{
    return quote_text(bytes, 40) + " (" + std::to_string(bytes.size()) + " bytes)";
}

} // namespace tolmsh
