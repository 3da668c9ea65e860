#ifndef FUZZ_HANG_PROBE_H
#define FUZZ_HANG_PROBE_H

// What a console that does not end is busy with: the stacks of its running threads, walked by
// their frame pointers (every part of the build keeps them). A thread that runs the code of a
// module (a .ko file) makes the hang the module's: it loops on what it was asked, as the board's
// code would.

#include <string>

#include <sys/types.h>

namespace fuzz
{

// The .ko file whose code a running thread of the process is in, or "" (none, or the threads
// could not be looked at). The process is stopped and let go again.
std::string module_code_running(pid_t pid);

} // namespace fuzz

#endif
