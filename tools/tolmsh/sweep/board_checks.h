#ifndef TOLMSH_BOARD_CHECKS_H
#define TOLMSH_BOARD_CHECKS_H

// What a board must still hold at the end of any run, whatever failed during it: no BUG report,
// no task hung in the kernel, tolm's channels and use count back at zero once every file is
// closed, every module unloading without a leak, and no message repeated or changed. The checks
// end the run's processes and unload the modules; the session runs nothing after them but end().

#include <string>
#include <vector>

namespace tolmsh
{

class Board;
class MessageLedger;
class Session;

// One line per invariant broken, "" none.
std::vector<std::string> check_board_after_run(Session &session, const MessageLedger &ledger);

// BUG reports the kernel made since the last call (shutdown's too, after Session::end()).
std::vector<std::string> bug_reports_since_last(Board &board);

} // namespace tolmsh

#endif
