#ifndef TOLMSH_BATCH_BATCH_H
#define TOLMSH_BATCH_BATCH_H

// tolmsh --kernel KERNEL --batch OUTDIR SCRIPT...: the scripts in turn on one booted board, each
// as `tolmsh --kernel KERNEL SCRIPT` runs it alone. What a script prints (standard error too)
// goes to OUTDIR/NAME.out and its exit status to OUTDIR/NAME.status, NAME being the script's
// path as given without ".tsh" (its file name alone for a path that leaves the directory).
// Between two scripts the board is put back as it booted: every process killed, every module
// unloaded (its log lines shown with `set log on`, as at a board's shutdown), the tree of / and
// /dev as it booted, the log cleared. A script that leaves the board unclean (a process
// that will not end, a module that stays, a kernel report in the log) ends that boot, and the
// next boot runs the rest; one that stops the board has no status, and is named on standard
// error with the line it was running.

#include <string>
#include <vector>

namespace tolmsh
{

// 0 once every script ran; 2 when a board did not boot or an output could not be written.
int run_batch(const std::string &kernel, const std::string &outdir,
              const std::vector<std::string> &scripts);

} // namespace tolmsh

#endif
