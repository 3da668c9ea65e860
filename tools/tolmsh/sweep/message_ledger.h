#ifndef TOLMSH_MESSAGE_LEDGER_H
#define TOLMSH_MESSAGE_LEDGER_H

// The messages a session hands to the board's sender (writes to /proc/board/msg) and those its
// processes read from tolm's message channel (minor 0), held against each other: a message read
// must be one sent and not read yet, with its bytes, and no older one may come after it. Messages
// may be lost (a reader's close, a full channel, a read that faulted), never repeated or changed.

#include <deque>
#include <string>
#include <vector>

#include "board/board.h"

namespace tolmsh
{

class MessageLedger
{
  public:
    // The board tells which modules are loaded: only known ones leave every send to the console.
    explicit MessageLedger(Board &board) : board_(board) {}
    void sent(const std::string &bytes);
    // A read of the channel returned these bytes: "" when that is allowed, else what is wrong.
    std::string read(const std::string &bytes);
    // Messages may also come from code the ledger does not see (a module that sends on its
    // own): from then on reads are not held against the sends.
    void lose_track() { tracked_ = false; }
    bool tracked() const { return tracked_; }
    const std::vector<std::string> &broken() const { return broken_; }
    // The messages sent and never read, oldest first.
    const std::deque<std::string> &queued() const { return queued_; }

  private:
    bool only_known_senders() const;

    Board &board_;
    std::deque<std::string> queued_;
    std::vector<std::string> delivered_;
    std::vector<std::string> broken_;
    bool tracked_ = true;
};

// The descriptor of the process is open on /proc/board/msg, or on tolm's minor.
bool writes_board_msg(Board &board, Pid pid, int fd);
bool reads_tolm_minor(Board &board, Pid pid, int fd, unsigned int minor);

// A message as the ledger's reports show it: quoted and escaped, long ones cut.
std::string message_text(const std::string &bytes);

} // namespace tolmsh

#endif
