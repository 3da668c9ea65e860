/*
 * Judges the board after a scripted run, adding a line of text to one shared list for each rule
 * found broken; an empty list means the run passed. check_board_after_run first clears away the
 * user processes, so that the later checks can take every file as closed. Only when none is left
 * does it compare tolm's use count, reopen its channels and unload the modules, in that order,
 * since unloading removes what the others look at. The message ledger and the BUG reports are
 * added in either case.
 */
#include "sweep/board_checks.h"

#include <cstdlib>
#include <map>

#include "commands/errno_names.h"
#include "session.h"
#include "sweep/message_ledger.h"

#include <emu/fcntl.h>
#include <emu/fs.h>
#include <emu/log.h>
#include <emu/memory.h>
#include <emu/modules.h>
#include <emu/process.h>
#include <emu/signal.h>
#include <emu/stat.h>

namespace tolmsh
{

namespace
{

constexpr const char *driver = "tolm";

// A user fault left waiting holds its process in the kernel for good: each is failed, which
// lets the copy end with EFAULT.
void fail_waiting_user_faults()
{
    // A process let go from one fault may run into the next, so the board settles and is asked
    // again. The limit of 64 rounds stops the loop for one that faults without end.
    for (int round = 0; round < 64; round++) {
        std::vector<emu::UserFault> waiting = emu::pending_user_faults();
        if (waiting.empty())
            return;
        for (const emu::UserFault &f : waiting)
            emu::fail_user_fault(f.pid, f.addr);
        emu::settle();
    }
}

std::vector<emu::ProcessInfo> user_processes()
{
    std::vector<emu::ProcessInfo> out;
    // Kernel threads are left out, so they are neither killed nor taken for hung tasks.
    for (const emu::ProcessInfo &p : emu::processes())
        if (!p.kernel_thread)
            out.push_back(p);
    return out;
}

// The pointer leads into the caller's vector and is valid only while that vector lives unchanged.
const emu::LoadedModule *loaded(const std::vector<emu::LoadedModule> &modules,
                                const std::string &name)
{
    for (const emu::LoadedModule &m : modules)
        if (m.name == name)
            return &m;
    return nullptr;
}

void check_use_count(std::vector<std::string> &broken, const char *when)
{
    std::vector<emu::LoadedModule> modules = emu::loaded_modules();
    // With tolm not loaded there is nothing to compare. A count of 2 with one user means that a
    // reference was not given back.
    const emu::LoadedModule *m = loaded(modules, driver);
    // Each module that uses tolm holds one reference of its own.
    if (m && m->use_count != m->users.size())
        broken.push_back("use count: tolm's is " + std::to_string(m->use_count) + " with " +
                         std::to_string(m->users.size()) + " modules using it, " + when);
}

// The major tolm registered, from the file it publishes, or -1.
long tolm_major()
{
    // Uses the calling process's files and memory through self(), so it has to be called from
    // within emu::run.
    long fd = emu::sys_open("/proc/driver/tolm", emu::board_O_RDONLY);
    if (fd < 0)
        return -1;
    emu::Pid pid = emu::self();
    // sys_read fills memory of the process, not of this program, so a page is mapped there for it
    // and peek copies the text out.
    long addr = emu::map(pid, 0, 4096, emu::prot_read | emu::prot_write);
    long got = addr < 0 ? -1 : emu::sys_read(static_cast<int>(fd), emu::UserAddr(addr), 32);
    emu::sys_close(static_cast<int>(fd));
    if (got <= 0)
        return -1;
    // The read asks for at most 32 bytes, so the zeroed 33rd always ends the string for strtol.
    char text[33] = {};
    emu::peek(pid, emu::UserAddr(addr), text, static_cast<size_t>(got));
    emu::unmap(pid, emu::UserAddr(addr), 4096);
    char *end = nullptr;
    long major = strtol(text, &end, 10);
    // Text without a number gives -1, not a major of 0.
    return end == text ? -1 : major;
}

// With every file closed, each channel admits what a fresh one does: a channel whose open count
// stayed above zero refuses the file its side rules would let in.
void check_channels_reopen(std::vector<std::string> &broken, emu::Pid pid)
{
    struct Probe {
        unsigned int minor;
        int flags;
        const char *mode;
    };
    static const Probe probes[] = {
        {0, emu::board_O_RDONLY, "O_RDONLY"},
        {0, emu::board_O_WRONLY, "O_WRONLY"},
        {1, emu::board_O_RDONLY, "O_RDONLY"},
        {2, emu::board_O_RDWR, "O_RDWR"},
    };
    emu::run(pid, [&]() -> long {
        long major = tolm_major();
        // Without a major there are no devices to probe, and that alone is not reported as broken.
        if (major < 0)
            return 0;
        // The files stay open until all probes are done, so minor 0 has to admit its writer while
        // its reader is open.
        std::vector<long> opened;
        for (const Probe &p : probes) {
            std::string node = "/dev/.sweep-tolm" + std::to_string(p.minor);
            // Minor 0 is probed twice and its node exists the second time, so the result of mknod
            // is not looked at; the open decides.
            emu::sys_mknod(node.c_str(), emu::board_S_IFCHR | 0600,
                           emu::make_dev(static_cast<std::uint32_t>(major), p.minor));
            long fd = emu::sys_open(node.c_str(), p.flags);
            if (fd < 0)
                broken.push_back("open count: minor " + std::to_string(p.minor) + " refuses " +
                                 p.mode + " with every file closed (" + error_text(fd) + ")");
            else
                opened.push_back(fd);
        }
        for (long fd : opened)
            emu::sys_close(static_cast<int>(fd));
        for (unsigned int minor = 0; minor < 3; minor++)
            emu::sys_unlink(("/dev/.sweep-tolm" + std::to_string(minor)).c_str());
        return 0;
    });
    // Lets the work set off by the closes finish before the caller compares the use count again.
    emu::settle();
}

// Latest first, as their dependencies allow; what stays loaded is reported.
void unload_modules(std::vector<std::string> &broken, emu::Pid pid)
{
    std::map<std::string, long> refused;
    // Each removal may free the modules it depended on, so the loop starts over with a fresh list.
    // If X uses tolm, tolm is passed over until X is gone. A pass that removes nothing ends the
    // loop.
    for (bool progress = true; progress;) {
        progress = false;
        for (const emu::LoadedModule &m : emu::loaded_modules()) {
            if (m.permanent || !m.users.empty())
                continue;
            long r = 0;
            emu::run(pid, [&]() -> long {
                return r = emu::sys_delete_module(m.name.c_str(), emu::module_flag_nonblock |
                                                                      emu::module_flag_excl);
            });
            emu::settle();
            if (r == 0) {
                progress = true;
                // A module refused on an earlier pass may go on a later one; refused keeps errors
                // only for those that did not.
                refused.erase(m.name);
                break;
            }
            refused[m.name] = r;
        }
    }
    for (const emu::LoadedModule &m : emu::loaded_modules())
        if (!m.permanent)
            broken.push_back(
                "unload: " + m.name + " stays loaded" +
                (refused.count(m.name) ? " (" + error_text(refused[m.name]) + ")" : ""));
}

} // namespace

std::vector<std::string> bug_reports_since_last()
{
    std::vector<std::string> out;
    for (const std::string &r : emu::take_bug_reports())
        out.push_back("BUG report: " + r);
    return out;
}

std::vector<std::string> check_board_after_run(Session &session, const MessageLedger &ledger)
{
    std::vector<std::string> broken;
    session.report();
    emu::settle();
    fail_waiting_user_faults();
    for (const emu::ProcessInfo &p : user_processes())
        emu::kill(p.pid, emu::board_SIGKILL);
    emu::settle();
    // A second time, because a killed process can still be waiting on a fault reached since the
    // first. Whatever is left after SIGKILL and this is reported as hung.
    fail_waiting_user_faults();
    for (const emu::ProcessInfo &p : user_processes())
        broken.push_back("hung task: " + p.name + " (pid " + std::to_string(p.pid) +
                         ") stays in the kernel, state " + std::string(1, p.state));
    session.report();
    // A hung process may still hold files open, which would make the checks below report its
    // effects as further faults.
    if (broken.empty()) {
        check_use_count(broken, "with every file closed");
        // The user processes have been killed, the shell included, so the system calls below need
        // a new one to run in.
        emu::Pid pid = emu::spawn("sweep");
        check_channels_reopen(broken, pid);
        // Catches a reference lost by the opens and closes just made, which the first comparison
        // could not see.
        check_use_count(broken, "after the channels were opened and closed again");
        unload_modules(broken, pid);
        emu::exit_process(pid, 0);
        emu::settle();
    }
    for (const std::string &why : ledger.broken())
        broken.push_back("messages: " + why);
    // Read last, so that BUGs raised by the cleanup and the unloading are included.
    for (const std::string &r : bug_reports_since_last())
        broken.push_back(r);
    return broken;
}

} // namespace tolmsh
