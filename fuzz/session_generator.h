#ifndef TOLM_FUZZ_SESSION_GENERATOR_H
#define TOLM_FUZZ_SESSION_GENERATOR_H

// Board sessions generated from a seed, as console scripts: the stand-ins and tolm loaded, then
// steps in which several processes open tolm's three minors in random modes and read, write,
// poll, ioctl and close them (every call in the background, with good, short, unmapped, kernel,
// read-only, null and faulting buffers), while messages of random lengths are sent, events and
// digits are raised, traffic is counted, time passes, user faults are resolved and signals come.

#include <cstdint>
#include <string>
#include <vector>

namespace tolm_fuzz
{

struct Session {
    std::vector<std::string> preamble; // loads the modules and makes the nodes and processes
    std::vector<std::string> steps;    // each one line; any of them may be left out
};

Session generate_session(std::uint32_t seed, unsigned steps);

// The script of the preamble and the given steps.
std::string script_text(const Session &s, const std::vector<std::string> &steps);

} // namespace tolm_fuzz

#endif
