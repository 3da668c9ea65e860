#ifndef TOLMSH_SCRIPT_RUN_H
#define TOLMSH_SCRIPT_RUN_H

// A session's lines run to their end, and the board's shutdown after them: the console's exit
// status (1 when the kernel reported a bug, though every line held).

namespace tolmsh
{

class LineSource;
class Session;

int run_to_end(Session &session, LineSource &source);

} // namespace tolmsh

#endif
