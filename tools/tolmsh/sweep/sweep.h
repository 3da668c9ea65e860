#ifndef TOLMSH_SWEEP_H
#define TOLMSH_SWEEP_H

// Fault sweeps of a console script: one run counts the fault points tolm's code passes (its
// kmallocs, user copies and interruptible sleeps of a process); then one run per point, each in a
// process of its own, fails that point alone. Every run is held to the board's invariants
// (board_checks.h); the sweep prints one line per point that broke one, then "N points, N kept".

#include <string>
#include <vector>

namespace tolmsh
{

// tolmsh --sweep SCRIPT [-j JOBS]: 0 when every point kept every invariant, 1 otherwise, 2 when
// the script cannot be run. self is the command that runs this program again (rerun.h), started
// for each point.
int run_sweep(const std::vector<std::string> &self, const std::string &script, unsigned jobs);

// tolmsh --check SCRIPT: one run without a fault, held to the same invariants; one line per
// invariant broken. 0 when every one was kept, 1 otherwise, 2 when the script cannot be run.
int run_check(const std::vector<std::string> &self, const std::string &script);

// One run of the script with point failing (0: none), the session's output discarded; its
// findings go to standard error, each line starting "@sweep ".
int run_sweep_point(const std::string &script, unsigned long point);

} // namespace tolmsh

#endif
