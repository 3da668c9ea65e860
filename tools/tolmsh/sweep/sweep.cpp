// The sweep itself: the counting run, then one child run per fault point, a few at a time.

#include "sweep/sweep.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <map>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace tolmsh
{

namespace
{

constexpr const char *bug_prefix = "BUG report: ";

// A run that takes longer than this is taken for a board that never settles (or one whose
// timer fires at every tick of a long tick): a scenario's run takes a second at most.
constexpr auto run_limit = std::chrono::seconds(30);

// One run in flight: start_child() fills it, run_points() holds it until the process is reaped,
// and collect() reads and removes its log.
struct Child {
    pid_t pid = -1;
    unsigned long point = 0;
    std::string log; // its standard error
    std::chrono::steady_clock::time_point started;
    bool timed_out = false;
};

// What one run reported. A child lists points only when its own point is 0, so the list stays
// empty for a run with a fault.
struct RunResult {
    std::vector<std::string> points; // "kmalloc (kmalloc at tolm.ko+0x..., line 7: ...)"
    std::vector<std::string> broken;
};

// 0 when the run started, else the error number of its start.
int start_child(const std::vector<std::string> &self, const std::string &script, Child &c)
{
    if (self.empty())
        return ENOENT;
    char log_name[] = "/tmp/tolmsh-sweep-XXXXXX";
    int log_fd = mkstemp(log_name);
    if (log_fd < 0)
        return errno;
    c.log = log_name;
    close(log_fd);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_name, O_WRONLY | O_TRUNC, 0);
    std::string point = std::to_string(c.point);
    std::vector<char *> argv;
    for (const std::string &word : self)
        argv.push_back(const_cast<char *>(word.c_str()));
    for (const char *arg : {"--sweep-point", point.c_str(), script.c_str()})
        argv.push_back(const_cast<char *>(arg));
    argv.push_back(nullptr);
    int r = posix_spawnp(&c.pid, self[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    c.started = std::chrono::steady_clock::now();
    if (r != 0)
        unlink(log_name);
    return r;
}

bool sanitizer_line(const std::string &line)
{
    return line.find("ERROR: AddressSanitizer") != std::string::npos ||
           line.find("ERROR: LeakSanitizer") != std::string::npos ||
           line.find("runtime error:") != std::string::npos;
}

RunResult collect(const Child &c, int status)
{
    RunResult r;
    bool done = false;
    std::string sanitizer;
    if (FILE *f = fopen(c.log.c_str(), "r")) {
        char buf[4096];
        while (fgets(buf, sizeof buf, f)) {
            std::string line = buf;
            if (!line.empty() && line.back() == '\n')
                line.pop_back();
            if (line.rfind("@sweep point ", 0) == 0) {
                size_t space = line.find(' ', 13);
                r.points.push_back(space == std::string::npos ? "" : line.substr(space + 1));
            } else if (line.rfind("@sweep broken ", 0) == 0) {
                r.broken.push_back(line.substr(14));
            } else if (line == "@sweep done") {
                done = true;
            } else if (sanitizer.empty() && sanitizer_line(line)) {
                sanitizer = line;
            }
        }
        fclose(f);
    }
    unlink(c.log.c_str());
    if (!sanitizer.empty())
        r.broken.push_back("sanitizer report: " + sanitizer);
    if (c.timed_out)
        r.broken.push_back("hung: the run did not end within " + std::to_string(run_limit.count()) +
                           " s (the board never settled)");
    else if (WIFSIGNALED(status))
        r.broken.push_back(std::string("crash: the run ended on ") + strsignal(WTERMSIG(status)));
    else if (!done)
        r.broken.push_back("crash: the run ended before its checks (status " +
                           std::to_string(WEXITSTATUS(status)) + ")");
    return r;
}

// Runs the children for the given points, jobs at a time; their results by point.
std::map<unsigned long, RunResult> run_points(const std::vector<std::string> &self,
                                              const std::string &script,
                                              const std::vector<unsigned long> &points,
                                              unsigned jobs)
{
    std::map<unsigned long, RunResult> results;
    std::vector<Child> running;
    size_t next = 0;
    while (next < points.size() || !running.empty()) {
        while (next < points.size() && running.size() < jobs) {
            Child c;
            c.point = points[next++];
            if (int err = start_child(self, script, c)) {
                results[c.point].broken.push_back(
                    "crash: the run could not be started (" +
                    (self.empty() ? std::string("this program's path") : self[0]) + ": " +
                    strerror(err) + ")");
                continue;
            }
            running.push_back(c);
        }
        bool reaped = false;
        for (size_t i = 0; i < running.size(); i++) {
            Child &c = running[i];
            int status = 0;
            pid_t w = waitpid(c.pid, &status, WNOHANG);
            if (w == 0 && std::chrono::steady_clock::now() - c.started > run_limit) {
                c.timed_out = true;
                kill(c.pid, SIGKILL);
                w = waitpid(c.pid, &status, 0);
            }
            if (w != c.pid)
                continue;
            results[c.point] = collect(c, status);
            running.erase(running.begin() + static_cast<long>(i));
            reaped = true;
            break;
        }
        if (!reaped)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return results;
}

} // namespace

int run_sweep(const std::vector<std::string> &self, const std::string &script, unsigned jobs)
{
    if (access(script.c_str(), R_OK) != 0) {
        fprintf(stderr, "tolmsh: can't open '%s': %s\n", script.c_str(), strerror(errno));
        return 2;
    }
    if (jobs == 0)
        jobs = 1;
    RunResult counting = run_points(self, script, {0}, 1)[0];
    // A BUG report that the run without a fault makes too is the script's own (a scenario that
    // shows a kernel check): only new ones count against a point.
    std::set<std::string> own;
    for (const std::string &b : counting.broken)
        if (b.rfind(bug_prefix, 0) == 0)
            own.insert(b);
    auto drop_own = [&own](std::vector<std::string> &broken) {
        broken.erase(std::remove_if(broken.begin(), broken.end(),
                                    [&own](const std::string &b) { return own.count(b) > 0; }),
                     broken.end());
    };
    drop_own(counting.broken);
    std::vector<unsigned long> numbers;
    for (unsigned long i = 1; i <= counting.points.size(); i++)
        numbers.push_back(i);
    std::map<unsigned long, RunResult> results = run_points(self, script, numbers, jobs);
    for (auto &[point, r] : results)
        drop_own(r.broken);

    size_t kept = 0;
    for (const std::string &b : counting.broken)
        printf("no fault: %s\n", b.c_str());
    for (unsigned long i : numbers) {
        const RunResult &r = results[i];
        if (r.broken.empty()) {
            kept++;
            continue;
        }
        for (const std::string &b : r.broken)
            printf("point %lu %s: %s\n", i, counting.points[i - 1].c_str(), b.c_str());
    }
    printf("%zu points, %zu kept\n", numbers.size(), kept);
    return kept == numbers.size() && counting.broken.empty() ? 0 : 1;
}

} // namespace tolmsh

namespace tolmsh
{

int run_check(const std::vector<std::string> &self, const std::string &script)
{
    if (access(script.c_str(), R_OK) != 0) {
        fprintf(stderr, "tolmsh: can't open '%s': %s\n", script.c_str(), strerror(errno));
        return 2;
    }
    RunResult r = run_points(self, script, {0}, 1)[0];
    for (const std::string &b : r.broken)
        printf("%s\n", b.c_str());
    return r.broken.empty() ? 0 : 1;
}

} // namespace tolmsh
