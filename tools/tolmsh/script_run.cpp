#include "script_run.h"

#include <string>

#include "language/script.h"
#include "session.h"

namespace tolmsh
{

int run_to_end(Session &session, LineSource &source)
{
    int status = run_lines(session, source);
    session.end();
    if (session.bug_reports > 0) {
        session.out.err("tolmsh: the kernel reported " + std::to_string(session.bug_reports) +
                        (session.bug_reports == 1 ? " BUG\n" : " BUGs\n"));
        if (status == exit_ok)
            status = exit_kernel_bug;
    }
    return status;
}

} // namespace tolmsh
