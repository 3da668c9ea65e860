#ifndef TOLMSH_BOARD_BOARD_H
#define TOLMSH_BOARD_BOARD_H

// The board as the console drives it: its processes and the system calls they make, their user
// memory and signals, what ls, ps and lsof read, its modules and its kernel log. One board is the
// emulated kernel in the console's own process, another a real kernel behind an agent that answers
// primitive requests; both keep every promise written here. Nothing of the host crosses this
// surface but plain values: user code is a sequence of system calls, each given by the board's
// number and its argument words, with its buffers and strings in the process's user memory.
//
// Numbers are the board's (errnos, signals, flags: board/board_numbers.h); errors are negative
// board errno values. A board that can no longer be reached throws BoardError from any operation.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolmsh
{

using Pid = int;
using UserAddr = std::uint32_t;

// The board cannot do what it was asked (no such process to run code in, the board is gone ...).
class BoardError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// One system call: the board's number (board_NR_read ...) and up to six argument words. Pointers
// are addresses in the calling process. init_module is insmod's part and the kernel's together:
// args[0] is the module file's path on the board (Board::module_path), args[1] its parameters,
// both strings; the board reads the file and hands its image to the kernel.
struct Syscall {
    int number = 0;
    std::uint32_t args[6] = {};
};

// How a process's user code ended.
struct Outcome {
    long value = 0;      // the result of the call, or the program's result()
    bool exited = false; // the process called exit, or was ended from outside
    int status = 0;      // its exit status
    int signal = 0;      // the signal that killed the process, or 0
    // A call that had done its work when the signal or the exit ended the process on its way
    // back to user mode: its result.
    bool call_returned = false;
    long call_result = 0;

    bool killed() const { return signal != 0; }
};

class Board;

// User code of more than one call, as a board command runs it (cat: open, read until the end,
// close). The board asks for each call once the one before has returned, with its result, and
// makes it in the process; between calls the program may read the board (peek, loaded_modules).
class UserProgram
{
  public:
    virtual ~UserProgram() = default;
    // The next call to make, given the result of the one before (none before the first); false
    // when the program is done.
    virtual bool next(Board &board, std::optional<long> previous, Syscall &call) = 0;
    // What the program gives as its result once done (Outcome::value), as a call gives its own.
    virtual long result() const { return 0; }
};

enum class Disposition {
    default_action,
    ignore,
    handler,         // caught; the board records it (take_caught_signals)
    handler_restart, // caught, with SA_RESTART
};

struct ProcessInfo {
    Pid pid;
    std::string name;
    bool kernel_thread;
    // R running or runnable, S interruptible sleep, D uninterruptible sleep, I idle (no user code).
    char state;
};

// What ls shows of a node.
struct NodeInfo {
    std::string name;
    unsigned int mode; // type and permission bits
    unsigned int major;
    unsigned int minor;
    std::int64_t size;
};

struct OpenFileInfo {
    int fd;
    std::string path; // of its node in the tree, "" once the node is gone from it
    unsigned int flags;
    std::int64_t pos;
    bool close_on_exec;
};

struct LoadedModule {
    std::string name;
    std::uint64_t size;
    unsigned int use_count;
    std::vector<std::string> users; // the modules using it, the latest first
    bool permanent;                 // has an init but no cleanup: never unloaded
    std::string state;              // "Live", "Loading" or "Unloading"
    std::string taints;             // "(P)" for a licence that is not GPL-compatible, or ""
};

struct LogLine {
    std::uint64_t seq; // position in the log; log_mark() gives the next one
    int level;         // 0 (emergency) to 7 (debug)
    std::string text;  // without the level prefix and the newline
};

struct ConsoleText {
    Pid pid;          // the process that wrote it
    std::string text; // one process's consecutive writes come as one piece
};

struct ClockTime {
    std::int64_t sec;
    std::int64_t nsec;
};

// Kernel code the soft-lockup watchdog reported: it keeps the CPU, and nothing else runs.
struct CpuStuck {
    Pid pid;              // the task whose kernel code holds the CPU (0: a timer or interrupt)
    std::string name;     // its name
    unsigned long report; // the watchdog's reports so far, this one included
};

class Emulation;

class Board
{
  public:
    virtual ~Board() = default;

    // What only the emulated board can do (virtual time, injected faults, user faults), or null.
    virtual Emulation *emulated() = 0;

    // --- Processes
    // A new process of that name (15 characters kept); with a parent it shares the parent's open
    // files, otherwise it has 0, 1 and 2 open on /dev/console. Throws BoardError.
    virtual Pid spawn(const std::string &name, Pid parent = 0) = 0;
    // Ends a process as its own exit would: 0 or -ESRCH. Code not yet begun does not run.
    virtual int exit_process(Pid pid, int status) = 0;
    // Sends a signal as kill(2) does (0 only checks the process): 0, -ESRCH, -EINVAL.
    virtual int kill(Pid pid, int sig) = 0;
    // 0, -EINVAL (bad number; SIGKILL and SIGSTOP keep their default), -ESRCH.
    virtual int set_signal_action(Pid pid, int sig, Disposition disposition) = 0;
    // The signals the process's handlers caught since the last call, in order, and takes them.
    virtual std::vector<int> take_caught_signals(Pid pid) = 0;
    // How the process ended, or nothing while it lives.
    virtual std::optional<Outcome> termination(Pid pid) = 0;
    // Live processes and kernel threads, in pid order.
    virtual std::vector<ProcessInfo> processes() = 0;
    // The process, which has no code going on, executes one of the board's own programs (argv[0],
    // a name without '/' in the board's program directory) with those arguments: 0, or -ENOENT
    // (no such program; the process stays as it was), -EINVAL, -ESRCH, -EBUSY. What it writes
    // comes with take_console_output under its pid; its end with termination. -ENOSYS on a board
    // that has no programs of its own (the emulated board runs host programs: programs/).
    virtual int exec_program(Pid pid, const std::vector<std::string> &argv) = 0;

    // --- User code: one call or one program at a time per process, in the background
    // Begins the call in the process. Throws BoardError when the process does not exist, has
    // ended, or still has code going on (one piece at a time; its end not yet taken is dropped).
    virtual void start(Pid pid, const Syscall &call) = 0;
    virtual void start(Pid pid, std::shared_ptr<UserProgram> program) = 0;
    // Returns once nothing on the board can run: every task asleep in the kernel or back in user
    // mode with nothing left to do. A call that blocks is asleep when it returns.
    virtual void settle() = 0;
    // Once the code begun last in the process has ended: how, once; nothing while it is still in
    // the kernel (running or asleep) or when nothing was begun.
    virtual std::optional<Outcome> take_end(Pid pid) = 0;

    // --- User memory: 4 KiB pages below 0x80000000 (mappings below 0x7fff8000)
    // Zeroed pages: the address (the board's choice unless map_fixed), or -EINVAL, -ENOMEM,
    // -EPERM (below the first page), -ESRCH.
    virtual long map(Pid pid, UserAddr addr, std::size_t len, unsigned prot,
                     unsigned flags = 0) = 0;
    // 0 or -EINVAL, -ESRCH; what is not mapped is no error.
    virtual int unmap(Pid pid, UserAddr addr, std::size_t len) = 0;
    // 0 or -EINVAL, -ENOMEM (part of the range not mapped), -ESRCH.
    virtual int protect(Pid pid, UserAddr addr, std::size_t len, unsigned prot) = 0;
    // Access as the process's own code makes it: the bytes copied, or -EFAULT and nothing copied
    // when a byte is not mapped with the protection needed (or waits for a user fault).
    virtual long poke(Pid pid, UserAddr addr, const void *src, std::size_t len) = 0;
    virtual long peek(Pid pid, UserAddr addr, void *dst, std::size_t len) = 0;

    // --- What ls, ps and lsof read, outside any process
    // The node at path: 0, or -ENOENT, -ENOTDIR, -ENAMETOOLONG.
    virtual long stat(const std::string &path, NodeInfo &info) = 0;
    // The entries of a directory, in no particular order, without "." and "..": 0, or stat's
    // errors and -ENOTDIR.
    virtual long list_dir(const std::string &path, std::vector<NodeInfo> &entries) = 0;
    // The open descriptors of a process, in order; empty for one that does not exist.
    virtual std::vector<OpenFileInfo> open_files(Pid pid) = 0;
    // The name /proc/devices gives the character driver of a device number; "" for none.
    virtual std::string char_device_name(unsigned int major, unsigned int minor) = 0;
    // The wall clock, as gettimeofday gives it.
    virtual ClockTime wall_clock() = 0;

    // --- Modules (insmod and rmmod are system calls of a process)
    // The board's path of the build's module of that name ("tolm").
    virtual std::string module_path(const std::string &name) = 0;
    // The loaded modules, the latest first, as /proc/modules lists them.
    virtual std::vector<LoadedModule> loaded_modules() = 0;
    // The text of /proc/modules.
    virtual std::string proc_modules() = 0;

    // --- The kernel log
    // The position of the next line to be completed.
    virtual std::uint64_t log_mark() = 0;
    // The whole lines completed at or after a mark (the oldest may have left the buffer).
    virtual std::vector<LogLine> log_since(std::uint64_t mark) = 0;
    // The line begun without its newline yet, as it is so far, with the seq it will have; null
    // when none is open.
    virtual std::optional<LogLine> log_open() = 0;
    // The log buffer as syslog reads it (dmesg -r): from the oldest byte the ring kept, perhaps
    // within a line, each line after its level ("<6>text\n"), the open line as far as it goes.
    virtual std::string log_buffer() = 0;
    // Empties the log (dmesg -c); marks stay valid.
    virtual void log_clear() = 0;
    // Kernel reports of bugs (BUG, WARNING, sleeping in atomic context, leaks, hung tasks ...)
    // since the console started, across boots.
    virtual long bug_count() = 0;
    // The headlines of the reports not yet taken, and takes them.
    virtual std::vector<std::string> take_bug_reports() = 0;
    // What processes wrote to /dev/console since the last call, oldest first, and takes it.
    virtual std::vector<ConsoleText> take_console_output() = 0;

    // --- The kernel's soft-lockup watchdog
    // The task reported stuck while its code still holds the CPU; nothing otherwise. While it
    // does, settle returns at once and nothing else asked of the board can run.
    virtual std::optional<CpuStuck> cpu_stuck() = 0;
    // The watchdog's limit in seconds (0: no watch).
    virtual unsigned long softlockup_thresh() = 0;
    virtual void set_softlockup_thresh(unsigned long seconds) = 0;

    // --- Power
    // Kills every process and powers the board off; nothing is asked of it after. A task that
    // cannot end is reported in the log as hung.
    virtual void power_off() = 0;
};

// mmap's protection (a writable page is also readable) and its one flag.
inline constexpr unsigned prot_none = 0;
inline constexpr unsigned prot_read = 1;
inline constexpr unsigned prot_write = 2;
inline constexpr unsigned map_fixed = 1; // at exactly addr (page-aligned), replacing what is there
inline constexpr UserAddr page_size = 4096;

} // namespace tolmsh

#endif
