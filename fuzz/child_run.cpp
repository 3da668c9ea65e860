#include "child_run.h"
#include "hang_probe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace fuzz
{

namespace
{

using Clock = std::chrono::steady_clock;

struct Running {
    pid_t pid;
    Clock::time_point started;
    bool killed = false;
    std::string hung_in_module;
    Job job;
};

// Sanitizer reports end the run with an exit status of their own, so that none looks like the
// console's; the memory limit is the address sanitizer's, since it cannot run under RLIMIT_AS.
std::string sanitizer_options(const Limits &limits)
{
    // Illegal instructions are reported with their stack too, like faults.
    std::string options =
        "exitcode=86:handle_sigill=1:hard_rss_limit_mb=" + std::to_string(limits.rss_mb);
    if (!limits.sanitizer_options.empty())
        options += ":" + limits.sanitizer_options;
    return options;
}

pid_t start(const Job &job, const Limits &limits)
{
    std::vector<char *> argv;
    for (const std::string &a : job.argv)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // Both strings must last until execv, since putenv keeps the pointer it is given and makes no
    // copy.
    const std::string asan = "ASAN_OPTIONS=" + sanitizer_options(limits);
    const std::string ubsan = "UBSAN_OPTIONS=exitcode=86:print_stacktrace=1";
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Set here and again in the parent, so that the group exists whichever of the two runs
        // first; the kill at the time limit addresses the group.
        setpgid(0, 0);
        int out = open(job.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        putenv(const_cast<char *>(asan.c_str()));
        putenv(const_cast<char *>(ubsan.c_str()));
        execv(argv[0], argv.data());
        // Reached only when execv failed, since on success it does not return.
        _exit(127);
    }
    setpgid(pid, pid);
    return pid;
}

RunResult finish(const Running &r, int status, unsigned time_limit)
{
    RunResult result;
    result.timed_out = r.killed;
    result.time_limit = time_limit;
    result.hung_in_module = r.hung_in_module;
    if (WIFEXITED(status))
        result.exit_status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    std::ifstream in(r.job.output_file, std::ios::binary);
    result.output.assign(std::istreambuf_iterator<char>(in), {});
    return result;
}

} // namespace

void run_all(std::vector<Job> jobs, const Limits &limits)
{
    std::vector<Running> running;
    std::size_t next = 0;
    while (next < jobs.size() || !running.empty()) {
        while (next < jobs.size() && running.size() < limits.parallel) {
            pid_t pid = start(jobs[next], limits);
            running.push_back(Running{pid, Clock::now(), false, "", std::move(jobs[next])});
            next++;
        }
        bool reaped = false;
        for (std::size_t i = 0; i < running.size();) {
            int status = 0;
            if (waitpid(running[i].pid, &status, WNOHANG) == running[i].pid) {
                RunResult result = finish(running[i], status, limits.seconds);
                Job job = std::move(running[i].job);
                running.erase(running.begin() + static_cast<long>(i));
                job.done(result);
                reaped = true;
                continue;
            }
            // The whole process group: a hung console's threads go with it.
            if (!running[i].killed &&
                Clock::now() - running[i].started > std::chrono::seconds(limits.seconds)) {
                running[i].hung_in_module = module_code_running(running[i].pid);
                kill(-running[i].pid, SIGKILL);
                running[i].killed = true;
            }
            i++;
        }
        if (!reaped)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace fuzz
