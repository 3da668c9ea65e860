/*
 * Finds out whether a live process is busy in module code. Its memory map is read once; then its
 * threads are looked at repeatedly, and a running one is stopped by ptrace just long enough to
 * compare its instruction pointer and return addresses with the map. The first address inside a
 * .ko mapping ends the search and gives the file's name.
 */
#include "hang_probe.h"

#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fuzz
{

namespace
{

struct Mapping {
    std::uint64_t begin, end;
    std::string file;
};

std::vector<Mapping> mappings(pid_t pid)
{
    std::vector<Mapping> all;
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, dev, inode, file;
        // A mapping without a file leaves the last word empty. A name ends at its first blank,
        // which also drops the "(deleted)" the kernel adds for a removed file.
        fields >> range >> perms >> offset >> dev >> inode >> file;
        const std::size_t dash = range.find('-');
        all.push_back({std::stoull(range.substr(0, dash), nullptr, 16),
                       std::stoull(range.substr(dash + 1), nullptr, 16), file});
    }
    return all;
}

std::string module_at(const std::vector<Mapping> &maps, std::uint64_t addr)
{
    for (const Mapping &m : maps)
        if (addr >= m.begin && addr < m.end)
            return m.file.size() > 3 && m.file.compare(m.file.size() - 3, 3, ".ko") == 0 ? m.file
                                                                                         : "";
    return "";
}

// Running, not asleep: the state letter of /proc/PID/task/TID/stat.
bool running(pid_t pid, pid_t tid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The thread's name stands in parentheses and may itself hold blanks and parentheses, so the
    // state is looked for after the last one.
    const std::size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'R';
}

#if defined(__x86_64__)
std::string module_on_stack(pid_t tid, const std::vector<Mapping> &maps)
{
    // PTRACE_SEIZE attaches without stopping; the stop comes from PTRACE_INTERRUPT, and the
    // registers can be read only after waitpid has seen it.
    if (ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) != 0)
        return "";
    std::string found;
    int status = 0;
    if (ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr) == 0 &&
        waitpid(tid, &status, __WALL) == tid) {
        user_regs_struct regs{};
        if (ptrace(PTRACE_GETREGS, tid, nullptr, &regs) == 0) {
            found = module_at(maps, regs.rip);
            std::uint64_t frame = regs.rbp;
            // At frame lies the caller's frame pointer, 8 bytes above it the return address.
            for (int depth = 0; found.empty() && frame && depth < 256; depth++) {
                // A peek returns the word itself, so -1 may be data; errno, cleared first, tells a
                // failed read.
                errno = 0;
                const long next = ptrace(PTRACE_PEEKDATA, tid, frame, nullptr);
                const long ret = ptrace(PTRACE_PEEKDATA, tid, frame + 8, nullptr);
                if (errno)
                    break;
                found = module_at(maps, static_cast<std::uint64_t>(ret));
                // Callers' frames lie higher on the stack; following a link that does not go up
                // could loop.
                if (static_cast<std::uint64_t>(next) <= frame)
                    break;
                frame = static_cast<std::uint64_t>(next);
            }
        }
    }
    ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
    return found;
}
#else
std::string module_on_stack(pid_t, const std::vector<Mapping> &)
{
    return "";
}
#endif

} // namespace

std::string module_code_running(pid_t pid)
{
    const std::vector<Mapping> maps = mappings(pid);
    // A few looks apart: at one of them the walk may start in code without a frame of its own
    // (the sanitizers' runtime), where it cannot go up.
    for (int look = 0; look < 20; look++) {
        std::error_code error;
        for (const auto &entry :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
            const pid_t tid = static_cast<pid_t>(std::stoi(entry.path().filename().string()));
            if (!running(pid, tid))
                continue;
            if (std::string file = module_on_stack(tid, maps); !file.empty())
                return file;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "";
}

} // namespace fuzz
