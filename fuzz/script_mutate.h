#ifndef FUZZ_SCRIPT_MUTATE_H
#define FUZZ_SCRIPT_MUTATE_H

// Seeded mutations of a console script: lines dropped, repeated, swapped or repeated elsewhere;
// words replaced by numbers at the edges, buffer kinds, flags, signals, processes; commands added
// that end, kill, resolve or wait; characters of the language put in or taken out.

#include <string>
#include <vector>

#include "rng.h"

namespace fuzz
{

// Lines to put in elsewhere.
using Corpus = std::vector<std::string>;

// Mutates the script's lines in place; returns a line per mutation.
std::vector<std::string> mutate_script(std::vector<std::string> &lines, const Corpus &corpus,
                                       Rng &rng);

} // namespace fuzz

#endif
