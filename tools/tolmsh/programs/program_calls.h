#ifndef TOLMSH_PROGRAM_CALLS_H
#define TOLMSH_PROGRAM_CALLS_H

// A host program's board call as the console makes it in the program's process: its buffers
// mapped in the process's user memory as far as the program may use them, the call shown as
// strace shows any process's, and its result and bytes handed back.

#include <functional>
#include <string>

#include "board_call.h"
#include "commands/processes.h"

namespace tolmsh
{

class Session;

// Gets the call's result and the bytes it hands back (what a read read, a poll's entries ...).
using CallReply = std::function<void(long result, const std::string &bytes)>;

// The system call for a request and its bytes. Throws ScriptError for a request no program's
// library makes (an unknown call, bytes that do not fit it).
SystemCall program_call(Session &s, Process &p, const board_call::Request &rq,
                        const std::string &data, CallReply reply);

} // namespace tolmsh

#endif
