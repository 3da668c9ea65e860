#ifndef FUZZ_CHILD_RUN_H
#define FUZZ_CHILD_RUN_H

// Runs the console on one input at a time, several at once, each with a time limit (a watchdog,
// not a measure) and the sanitizers' memory limit, and keeps what it printed.

#include <functional>
#include <string>
#include <vector>

namespace fuzz
{

struct RunResult {
    std::string output;   // standard output and error together
    int exit_status = -1; // when it exited
    int signal = 0;       // when a signal ended it
    bool timed_out = false;
    unsigned time_limit = 0;    // the seconds it had
    std::string hung_in_module; // a timed-out run's thread busy in the code of this .ko, or ""
};

struct Job {
    std::vector<std::string> argv;
    std::string output_file;
    // Called on the main thread once the run ended.
    std::function<void(const RunResult &)> done;
};

struct Limits {
    unsigned seconds = 30;
    unsigned rss_mb = 2048;
    unsigned parallel = 2;
    std::string sanitizer_options; // more address-sanitizer options, "name=value:..."
};

// Runs every job, at most limits.parallel at a time.
void run_all(std::vector<Job> jobs, const Limits &limits);

} // namespace fuzz

#endif
