#ifndef FUZZ_CAMPAIGN_H
#define FUZZ_CAMPAIGN_H

// What both fuzzers share: the command line, the cases (a seed and the input it mutates), running
// the console on each and reporting what was found, with the seed that finds it again.
//
//   fuzz_X --tolmsh PATH --inputs DIR --work DIR [--seeds FIRST:COUNT] [--case SEED:INPUT]...
//          [--cases FILE]... [--jobs N] [--time-limit SECONDS]
//
// A random case takes its input from its seed; a listed case names it ("1234 tolm.ko").

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "child_run.h"
#include "rng.h"
#include "verdict.h"

namespace fuzz
{

struct Case {
    std::uint64_t seed;
    std::string input; // relative to the inputs directory
};

// What a fuzzer does with one case.
struct Fuzzer {
    const char *name;              // "modules"
    const char *extension;         // of its inputs: ".ko"
    const char *sanitizer_options; // added to the address sanitizer's for every run
    // Writes the mutated input into dir and gives the console's command line; what was done to the
    // input is added to notes.
    std::function<std::vector<std::string>(const Case &, Rng &, const std::string &input_path,
                                           const std::string &dir, std::vector<std::string> &notes)>
        prepare;
    // A fault of the console beyond what judge() sees in the output (a wrong message), or "".
    std::function<std::string(const Case &, const std::string &dir, const RunResult &)> check;
    // Called once with the inputs' directory and the inputs, before the first case; may be empty.
    std::function<void(const std::string &dir, const std::vector<std::string> &inputs)> start;
};

// Runs the campaign the command line asks for; the program's exit status (1: findings).
int run_campaign(const Fuzzer &fuzzer, int argc, char **argv);

} // namespace fuzz

#endif
