#include <string>
#include <vector>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size)   ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

#include "language/script_error.h"
#include "terminal/output.h"
#include "session.h"

namespace tolmsh
{
namespace
{

// A session on a fresh board; what a line prints on standard output is captured.
class SessionTest : public ::testing::Test
{
  protected:
    Output output;
    Session session{output};

    std::string run(const std::string &line)
    {
        output.begin_capture();
        try {
            session.run_line(line);
        } catch (...) {
            output.end_capture();
            throw;
        }
        return output.end_capture();
    }

    std::string error_of(const std::string &line)
    {
        try {
            run(line);
        } catch (const ScriptError &e) {
            return e.what();
        }
        return "(no error)";
    }
};

TEST_F(SessionTest, ConsoleErrorsSayWhatIsWrong)
{
    const std::pair<const char *, const char *> cases[] = {
        {"frobnicate", "unknown command 'frobnicate'"},
        {"reader: read 3 64", "no process 'reader'"},
        {"sh: proc a", "'proc' is a command of the console, not of a process"},
        {"ls &", "'ls' does not run in the background (system calls and board commands do)"},
        {"exit 0 &", "'exit' does not run in the background (system calls and board commands do)"},
        {"x = ls", "'ls' has no result to keep in a variable"},
        {"echo $undefined", "undefined variable 'undefined'"},
        {"read 3", "usage: read FD COUNT [buf=KIND] [fill=BYTE]"},
        {"read x 64", "read: bad file descriptor 'x'"},
        {"read 3 -1x", "read: bad count '-1x'"},
        {"read 3 64 buf=bogus", "read: bad buffer 'buf=bogus'"},
        {"read 3 64 buf=short:x", "read: bad buffer 'buf=short:x'"},
        {"read 3 64 fill=256", "read: bad fill byte 'fill=256'"},
        {"open /x O_BOGUS", "open: bad flags 'O_BOGUS'"},
        {"write 3 \"\\xg\"", "write: bad escape in '\\xg'"},
        {"poll 3 100", "poll: bad entry '3' (FD:EVENTS)"},
        {"poll 3:POLLIN soon", "poll: bad timeout 'soon'"},
        {"ioctl 3 NOPE", "ioctl: bad command 'NOPE'"},
        {"ioctl 3 FIONBIO int:x", "ioctl: bad int 'int:x'"},
        {"ioctl 3 FIONBIO 0 buf=readonly",
         "ioctl: buf= needs a buffer argument (int:, buf: or data:)"},
        {"lseek 3 0 SEEK_NOWHERE", "lseek: bad whence 'SEEK_NOWHERE'"},
        {"proc sh", "process 'sh' exists already"},
        {"proc a-b", "proc: bad process name 'a-b'"},
        {"proc averyveryverylongname", "process name 'averyveryverylongname' is longer than 15 "
                                       "characters"},
        {"kill -BOGUS sh", "kill: bad signal '-BOGUS'"},
        {"kill ghost", "kill: no process 'ghost'"},
        {"trap sh SIGUSR1 maybe", "trap: bad action 'maybe' (default, ignore, catch, restart)"},
        {"trap sh SIGNOPE catch", "trap: bad signal 'SIGNOPE'"},
        {"sleep soon", "sleep: bad duration 'soon'"},
        {"sleep 1.", "sleep: bad duration '1.'"},
        {"sleep 1.5.ms", "sleep: bad duration '1.5.ms'"},
        {"sleep 0.0000000001",
         "sleep: '0.0000000001' is finer than a nanosecond, which the board's clocks count"},
        {"sleep 0.0000001ms",
         "sleep: '0.0000001ms' is finer than a nanosecond, which the board's clocks count"},
        {"date -s yesterday", "date: invalid date 'yesterday'"},
        {"date -s '2026-13-01 00:00'", "date: invalid date '2026-13-01 00:00'"},
        // Beyond what the board's 32-bit time_t holds.
        {"date -s '9999-12-31 23:59'", "date: invalid date '9999-12-31 23:59'"},
        {"date -s '2038-01-19 03:14:08'", "date: invalid date '2038-01-19 03:14:08'"},
        {"date -s @9223372037", "date: invalid date '@9223372037'"},
        {"date -s @2147483648", "date: invalid date '@2147483648'"},
        {"set log maybe",
         "usage: set [log|dump|echo on|off] [strsize|softlockup N] [clock real|virtual]"},
        {"set colour on", "set: unknown option 'colour'"},
        {"fail kmalloc 0", "fail: bad count '0'"},
        {"resolve", "resolve: no user fault waits"},
        {"help nothing", "help: unknown command 'nothing'"},
        {"exit 256", "exit: bad status '256'"},
        {"mknod /dev/x b 1 2", "usage: mknod [-m MODE] PATH c MAJOR MINOR"},
        {"mknod -m 0789 /dev/x c 1 2", "mknod: invalid mode '0789'"},
        {"mknod -m 17777 /dev/x c 1 2", "mknod: invalid mode '17777'"},
        {"mknod -m u+q /dev/x c 1 2", "mknod: invalid mode 'u+q'"},
        {"mkdir -m rwx /d", "mkdir: invalid mode 'rwx'"},
        // A prefix or a result variable without its spaces.
        {"a:open /dev/null", "unknown command 'a:open' (to run open in process a: 'a: open ...')"},
        {"sh: fd=open /dev/null", "unknown command 'fd=open' (to keep the result of open in $fd: "
                                  "'fd = open ...')"},
        {"a:frobnicate", "unknown command 'a:frobnicate'"},
    };
    for (const auto &[line, message] : cases)
        EXPECT_EQ(error_of(line), message) << line;
}

// Options as busybox's getopt reads them; what is wrong is said as it says it, with the usage.
TEST_F(SessionTest, OptionErrorsAreWordedAsBusyboxWordsThem)
{
    const std::pair<const char *, const char *> cases[] = {
        {"ls -lz /", "ls: invalid option -- 'z'\nusage: ls [-1adl] [PATH]..."},
        {"dmesg -rx", "dmesg: invalid option -- 'x'\nusage: dmesg [-cr] [-n LEVEL] [-s SIZE]"},
        {"dmesg -n", "dmesg: option requires an argument -- 'n'\n"
                     "usage: dmesg [-cr] [-n LEVEL] [-s SIZE]"},
        {"dmesg -n x", "dmesg: invalid number 'x'"},
        {"mknod -m", "mknod: option requires an argument -- 'm'\n"
                     "usage: mknod [-m MODE] PATH c MAJOR MINOR"},
        {"rmmod -a tolm", "rmmod: invalid option -- 'a'\nusage: rmmod [-wf] NAME..."},
        {"rm -r /x", "rm: invalid option -- 'r'\nusage: rm [-f] PATH..."},
        {"kill -s", "kill: option requires an argument -- 's'\n"
                    "usage: kill [-SIGNAL|-s SIGNAL] PROC... | kill -l [SIGNAL]..."},
        {"ls -- -l", "(no error)"}, // after "--" a word is an operand, whatever it looks like
    };
    for (const auto &[line, message] : cases)
        EXPECT_EQ(error_of(line), message) << line;
}

TEST_F(SessionTest, OptionsCombineAndComeAnywhere)
{
    run("mkdir -p /a/b");
    run("mknod -m644 /a/node c 1 3");
    EXPECT_EQ(run("ls -la /a"), "drwxr-xr-x    1 root     root             0 .\n"
                                "drwxr-xr-x    1 root     root             0 ..\n"
                                "drwxr-xr-x    1 root     root             0 b\n"
                                "crw-r--r--    1 root     root        1,   3 node\n");
    EXPECT_EQ(run("ls /a -d1"), "/a\n");
    EXPECT_EQ(run("rm -f /a/node /a/none"), "");
    EXPECT_EQ(run("ls /a"), "b\n");
    EXPECT_EQ(run("rm /a/none"), ""); // the error goes to standard error
    EXPECT_EQ(run("echo $?"), "1\n");
}

TEST_F(SessionTest, RmmodWaitsForAModuleInUseOnlyWithW)
{
    // The module keeps a reference for a second after it loads.
    run("insmod timed_ref.ko");
    run("rmmod timed_ref");
    EXPECT_EQ(run("echo $?"), "1\n");
    // The board's kernel has no forced unloads: -f changes nothing.
    run("rmmod -f timed_ref");
    EXPECT_EQ(run("echo $?"), "1\n");
    EXPECT_EQ(error_of("rmmod -w timed_ref"), "rmmod is blocked in the kernel");
    run("sleep 1");
    EXPECT_EQ(run("lsmod"), "Module                  Size  Used by\n");
}

// The error of a line, "" when it had none; its output is dropped.
std::string error_in(Session &session, Output &output, const std::string &line)
{
    output.begin_capture();
    std::string error;
    try {
        session.run_line(line);
    } catch (const ScriptError &e) {
        error = e.what();
    }
    output.end_capture();
    return error;
}

// The error of a line run with the stack below the caller's frame poisoned, where the frames of
// the caller's previous line were: code that still writes into them is an error of ASan.
[[gnu::noinline]] std::string error_over_gone_frames(Session &session, Output &output,
                                                     const std::string &line)
{
    char gone[64 * 1024];
    ASAN_POISON_MEMORY_REGION(gone, sizeof gone);
    std::string error = error_in(session, output, line);
    ASAN_UNPOISON_MEMORY_REGION(gone, sizeof gone);
    return error;
}

// A board command whose output the line takes (here, as in a $(command)) and that blocks in a
// script returns with an error while its code goes on in its process, and what that code works
// on (its buffer, its path, what it has read) outlives the command. In each case the line after
// the one that blocks wakes the command's code over the command's gone frame.
TEST(BlockedCommand, GoesOnWithItsOwnStateAfterItReturned)
{
    struct Case {
        const char *name;
        std::vector<const char *> setup;
        const char *blocks, *error, *wakes;
    };
    // The mailbox's read sleeps while its box is empty, its write while the box is full; timed_ref
    // is in use for a second after its load, slow_init's load takes a second (slow_user needs it).
    const Case cases[] = {
        {"cat",
         {"proc r"},
         "r: cat /dev/box",
         "cat is blocked in the kernel",
         "echo -n hi > /dev/box"},
        {"redirection",
         {"proc w", "echo -n full > /dev/box"},
         "w: echo -n more > /dev/box",
         "sh is blocked in the kernel",
         "sh: cat /dev/box"},
        {"rmmod",
         {"insmod timed_ref.ko"},
         "rmmod -w timed_ref",
         "rmmod is blocked in the kernel",
         "sleep 1"},
        {"insmod", {}, "insmod slow_init.ko", "insmod is blocked in the kernel", "sleep 1"},
        {"modprobe", {}, "modprobe slow_user", "modprobe is blocked in the kernel", "sleep 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Output output;
        Session session(output);
        EXPECT_EQ(error_in(session, output, "insmod mailbox.ko"), "");
        EXPECT_EQ(error_in(session, output, "mknod /dev/box c 241 0"), "");
        for (const char *line : c.setup)
            EXPECT_EQ(error_in(session, output, line), "");
        EXPECT_EQ(error_in(session, output, c.blocks), c.error);
        error_over_gone_frames(session, output, c.wakes);
        session.end();
    }
}

TEST_F(SessionTest, SleepTakesFractionsToTheNanosecond)
{
    run("sleep 0.0015");
    run("sleep 0.5ms");
    run("sleep 0.000000001");
    EXPECT_EQ(run("clock"), "jiffies 4294937296\nmonotonic 0.002000001\nwall 0.002000\n");
}

TEST_F(SessionTest, VariablesHoldValuesAndCallResultsUntilUnset)
{
    run("x=5");
    EXPECT_EQ(run("echo $x ${x}0 \"$(echo a   b)\" $(echo a   b)"), "5 50 a b a b\n");
    // The result of a system call, and -1 when it failed.
    run("fd = open /proc/devices");
    EXPECT_EQ(run("echo $fd"), "3\n"); // a process starts with 0, 1 and 2 on the console
    run("bad = open /nonexistent");
    EXPECT_EQ(run("echo $bad $?"), "-1 1\n");
    run("unset x");
    EXPECT_EQ(error_of("echo $x"), "undefined variable 'x'");
}

TEST_F(SessionTest, SubstitutionNestsButNotWithoutEnd)
{
    EXPECT_EQ(run("echo $(echo $(echo deep))"), "deep\n");
    std::string line = "echo x";
    for (int i = 0; i < 20; i++)
        line = "echo $(" + line + ")";
    EXPECT_EQ(error_of(line), "command substitution nested too deeply");
    // A variable's value is not read again as a command.
    run("v='$(echo no)'");
    EXPECT_EQ(run("echo \"$v\" $v"), "$(echo no) $(echo no)\n");
}

TEST_F(SessionTest, ACallThatBlocksInTheForegroundGoesOnInTheBackground)
{
    run("insmod vfs_probe.ko major=240");
    run("mknod /dev/probe c 240 1");
    run("proc p");
    run("p: fd = open /dev/probe");
    EXPECT_EQ(error_of("p: poll $fd:POLLIN -1"),
              "poll blocked in the kernel; it goes on in the background (use '&')");
    EXPECT_EQ(error_of("wait p"), "wait: p is still in poll");
    EXPECT_EQ(error_of("p: close $fd"), "close: process 'p' is still in poll");
    EXPECT_EQ(error_of("proc q p"), "proc: process 'p' is still in poll");
    // Its end is shown after the command that brought it.
    EXPECT_EQ(run("echo 1 > /proc/vfs_probe"),
              "[p] <... poll resumed>) = 1 ([{fd=3, revents=POLLIN}])\n");
    EXPECT_EQ(run("wait p"), "");
    run("p: exit 3");
    EXPECT_EQ(error_of("p: close $fd"), "close: process 'p' has ended");
    EXPECT_EQ(error_of("p: read $fd 8 buf=readonly"), "read: process 'p' has ended");
    EXPECT_EQ(error_of("p: cat /proc/devices"), "cat: process 'p' has ended");
    EXPECT_EQ(error_of("trap p SIGUSR1 catch"), "trap: process 'p' has ended");
    // A name can be given again once its process has ended.
    EXPECT_EQ(run("proc p"), "");
}

} // namespace
} // namespace tolmsh
