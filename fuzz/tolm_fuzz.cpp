// tolm_fuzz: generated board sessions against tolm, each run by the console and held to the
// board's invariants. For every seed that breaks one: the seed, what broke, and the shortest
// script that still breaks it.
//
//   tolm_fuzz --tolmsh PATH [--seeds FIRST-LAST] [--steps N]
//   tolm_fuzz --print SEED [--steps N]      the script of one seed

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "session_generator.h"
#include "session_runner.h"

namespace
{

int usage()
{
    fputs("usage: tolm_fuzz --tolmsh PATH [--seeds FIRST-LAST] [--steps N]\n"
          "       tolm_fuzz --print SEED [--steps N]\n",
          stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::string tolmsh;
    bool print = false;
    unsigned long first = 1, last = 20, steps = 150;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (i + 1 >= argc)
            return usage();
        std::string v = argv[++i];
        if (a == "--print") {
            print = true;
            first = last = std::strtoul(v.c_str(), nullptr, 10);
        } else if (a == "--tolmsh") {
            tolmsh = v;
        } else if (a == "--seeds") {
            char *end = nullptr;
            first = std::strtoul(v.c_str(), &end, 10);
            last = *end == '-' ? std::strtoul(end + 1, nullptr, 10) : first;
        } else if (a == "--steps") {
            steps = std::strtoul(v.c_str(), nullptr, 10);
        } else {
            return usage();
        }
    }
    if (print) {
        tolm_fuzz::Session s = tolm_fuzz::generate_session(static_cast<std::uint32_t>(first),
                                                           static_cast<unsigned>(steps));
        fputs(tolm_fuzz::script_text(s, s.steps).c_str(), stdout);
        return 0;
    }
    if (tolmsh.empty() || last < first)
        return usage();

    unsigned long findings = 0;
    for (unsigned long seed = first; seed <= last; seed++) {
        tolm_fuzz::Session s = tolm_fuzz::generate_session(static_cast<std::uint32_t>(seed),
                                                           static_cast<unsigned>(steps));
        std::vector<std::string> broken = tolm_fuzz::run_script(tolmsh, script_text(s, s.steps));
        if (broken.empty())
            continue;
        findings++;
        for (const std::string &b : broken)
            printf("seed %lu: %s\n", seed, b.c_str());
        std::vector<std::string> shortest =
            tolm_fuzz::shortest_steps(tolmsh, s, tolm_fuzz::finding_kind(broken.front()));
        printf("seed %lu: the shortest script (%zu of %zu steps):\n%s", seed, shortest.size(),
               s.steps.size(), tolm_fuzz::script_text(s, shortest).c_str());
        fflush(stdout);
    }
    printf("%lu seeds, %lu findings\n", last - first + 1, findings);
    return findings ? 1 : 0;
}
