#ifndef TOLM_FUZZ_SESSION_RUNNER_H
#define TOLM_FUZZ_SESSION_RUNNER_H

// A generated script run by the console against the board's invariants (tolmsh --sweep-check),
// and the shortening of a script that broke one to the fewest steps that still break it.

#include <string>
#include <vector>

#include "session_generator.h"

namespace tolm_fuzz
{

// The invariants the script broke, one line each; empty when it kept them all.
std::vector<std::string> run_script(const std::string &tolmsh, const std::string &text);

// What a finding is, for telling whether a shorter script shows the same one: the invariant's
// name, the words before the first ':'.
std::string finding_kind(const std::string &broken);

// The fewest steps (in their order) with which the session still breaks an invariant of kind.
std::vector<std::string> shortest_steps(const std::string &tolmsh, const Session &s,
                                        const std::string &kind);

} // namespace tolm_fuzz

#endif
