/*
 * Runs scripts through the console's check and cuts a failing session down. run_script passes the
 * text in a temporary file and returns what the console printed, one entry per line;
 * shortest_steps repeats that run for each trial cut, keeping a cut when still_breaks sees a
 * finding of the same kind.
 */
#include "session_runner.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tolm_fuzz
{

std::vector<std::string> run_script(const std::string &tolmsh, const std::string &text)
{
    char name[] = "/tmp/tolm-fuzz-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        return {"fuzz: cannot make a script file"};
    FILE *f = fdopen(fd, "w");
    fputs(text.c_str(), f);
    fclose(f);
    std::vector<std::string> broken;
    std::string command = "'" + tolmsh + "' --sweep-check " + name;
    if (FILE *out = popen(command.c_str(), "r")) {
        char line[4096];
        while (fgets(line, sizeof line, out)) {
            std::string l = line;
            if (!l.empty() && l.back() == '\n')
                l.pop_back();
            broken.push_back(l);
        }
        int status = pclose(out);
        // A check that failed without printing a line still yields a finding. The number is the
        // wait status from pclose, so an exit with 1 shows as 256.
        if (status != 0 && broken.empty())
            broken.push_back("fuzz: the check ended with status " + std::to_string(status));
    }
    unlink(name);
    return broken;
}

std::string finding_kind(const std::string &broken)
{
    return broken.substr(0, broken.find(':'));
}

namespace
{

bool still_breaks(const std::string &tolmsh, const Session &s,
                  const std::vector<std::string> &steps, const std::string &kind)
{
    for (const std::string &b : run_script(tolmsh, script_text(s, steps)))
        if (finding_kind(b) == kind)
            return true;
    return false;
}

} // namespace

// Leaves out ever smaller runs of steps while the finding stays (delta debugging by chunks).
std::vector<std::string> shortest_steps(const std::string &tolmsh, const Session &s,
                                        const std::string &kind)
{
    std::vector<std::string> steps = s.steps;
    // 150 steps are tried in runs of 75, 37, 18, 9, 4, 2 and 1. After a successful cut start
    // stays, since the next steps have moved into that place.
    for (size_t chunk = steps.size() / 2; chunk >= 1; chunk /= 2) {
        for (size_t start = 0; start < steps.size();) {
            std::vector<std::string> fewer(steps.begin(), steps.begin() + static_cast<long>(start));
            size_t end = std::min(steps.size(), start + chunk);
            fewer.insert(fewer.end(), steps.begin() + static_cast<long>(end), steps.end());
            if (still_breaks(tolmsh, s, fewer, kind))
                steps = fewer;
            else
                start += chunk;
        }
        if (chunk == 1)
            break;
    }
    return steps;
}

} // namespace tolm_fuzz
