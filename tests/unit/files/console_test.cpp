// The kernel's own devices: the console every process started from the host has on 0, 1 and 2,
// what is written there reaching the console output, and /dev/null.

#include "files_fixture.h"

#include <emu/console.h>

namespace files_test
{
namespace
{

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// The console output since the last call, piece by piece.
std::vector<std::pair<emu::Pid, std::string>> console_output()
{
    std::vector<std::pair<emu::Pid, std::string>> out;
    for (emu::ConsoleText &t : emu::take_console_output())
        out.emplace_back(t.pid, std::move(t.text));
    return out;
}

// The parts of an open file that these tests compare; the position is left out.
struct Descriptor {
    int fd;
    std::string path;
    unsigned int flags;
};

bool operator==(const Descriptor &a, const Descriptor &b)
{
    return a.fd == b.fd && a.path == b.path && a.flags == b.flags;
}

// GoogleTest finds this by argument-dependent lookup and uses it to show a mismatch in readable
// form.
void PrintTo(const Descriptor &d, std::ostream *os)
{
    *os << "{" << d.fd << ", " << d.path << ", 0x" << std::hex << d.flags << "}";
}

// A closed descriptor has no entry, so the length of the list matters as much as its contents.
std::vector<Descriptor> descriptors(emu::Pid pid)
{
    std::vector<Descriptor> out;
    for (const emu::OpenFileInfo &f : emu::open_files(pid))
        out.push_back({f.fd, f.path, f.flags});
    return out;
}

Descriptor console(int fd, unsigned int flags = O_RDWR)
{
    return {fd, "/dev/console", flags};
}

struct KernelNode {
    const char *path;
    unsigned int mode;
    unsigned int major;
    unsigned int minor;
};

TEST_F(FilesTest, KernelNodesAreMadeAtBoot)
{
    const KernelNode nodes[] = {
        {"/dev/console", S_IFCHR | 0600, 5, 1},
        {"/dev/tty", S_IFCHR | 0666, 5, 0},
        {"/dev/null", S_IFCHR | 0666, 1, 3},
    };
    for (const KernelNode &n : nodes) {
        emu::NodeInfo info{};
        ASSERT_EQ(emu::stat_node(n.path, &info), 0) << n.path;
        // The mode holds the file type as well as the permissions, so this also checks that the
        // node is a character device.
        EXPECT_EQ(info.mode, n.mode) << n.path;
        EXPECT_EQ(info.major, n.major) << n.path;
        EXPECT_EQ(info.minor, n.minor) << n.path;
    }
}

// /dev/tty stands for the caller's controlling terminal, so opening it fails although the node
// exists.
TEST_F(FilesTest, NoProcessHasAControllingTerminal)
{
    // The console never becomes one.
    EXPECT_EQ(open("/dev/tty", O_RDWR), -ENXIO);
}

TEST_F(FilesTest, ANewProcessHasTheConsoleOnZeroOneAndTwo)
{
    emu::Pid other = spawn("other");
    for (emu::Pid pid : {sh, other})
        EXPECT_THAT(descriptors(pid), ElementsAre(console(0), console(1), console(2))) << pid;
    EXPECT_EQ(open("/dev/null", O_RDONLY), 3);

    // One open file for all of them, as a shell's children share init's: a flag set through one
    // descriptor shows on every other, in every process.
    const int on = 1;
    // FIONBIO takes a pointer to an int in user memory, so the value has to be in the process's
    // buffer before the call.
    ASSERT_EQ(emu::poke(sh, buffer(sh), &on, sizeof on), 4);
    ASSERT_EQ(ioctl(0, FIONBIO, buffer(sh)), 0);
    EXPECT_THAT(descriptors(other),
                ElementsAre(console(0, O_RDWR | O_NONBLOCK), console(1, O_RDWR | O_NONBLOCK),
                            console(2, O_RDWR | O_NONBLOCK)));
}

TEST_F(FilesTest, AChildSharesItsParentsFilesAndAnOrphanInitsConsole)
{
    // Closed before the child is made, so the child inherits the gap and has 0 and 2 only.
    ASSERT_EQ(close(1), 0);
    emu::Pid child = spawn("child", sh);
    EXPECT_THAT(descriptors(child), ElementsAre(console(0), console(2)));

    // Taken from init, not opened again: the node's name no longer matters.
    ASSERT_EQ(in(sh, [] { return emu::sys_unlink("/dev/console"); }), 0);
    // Without a parent given, the files come from init, so descriptor 1 is there although sh
    // closed its own. The paths are empty because the node was unlinked.
    emu::Pid orphan = spawn("orphan");
    EXPECT_THAT(descriptors(orphan),
                ElementsAre(Descriptor{0, "", O_RDWR}, Descriptor{1, "", O_RDWR},
                            Descriptor{2, "", O_RDWR}));
    // The open file still leads to the device after its name is gone.
    EXPECT_EQ(write(1, "still\n", orphan), 6);
    EXPECT_THAT(console_output(), ElementsAre(Pair(orphan, "still\n")));
}

TEST_F(FilesTest, WritesToTheConsoleReachItsOutput)
{
    emu::Pid other = spawn("other");
    EXPECT_EQ(write(1, "hello\n"), 6);
    EXPECT_EQ(write(2, "oops"), 4);
    EXPECT_EQ(write(1, "\n"), 1);
    EXPECT_EQ(write(1, "x", other), 1);
    long fd = open("/dev/console", O_WRONLY);
    ASSERT_EQ(fd, 3);
    EXPECT_EQ(write(fd, "y\n"), 2);
    EXPECT_EQ(write(1, ""), 0);
    // A process's consecutive writes come as one piece.
    EXPECT_THAT(console_output(),
                ElementsAre(Pair(sh, "hello\noops\n"), Pair(other, "x"), Pair(sh, "y\n")));
    EXPECT_THAT(console_output(), IsEmpty());

    EXPECT_EQ(write(1, "left over"), 9);
    // A boot drops output that nobody took, so it can't show up in a later check.
    emu::boot();
    EXPECT_THAT(console_output(), IsEmpty());
}

TEST_F(FilesTest, TheConsoleReadsAtEndOfFileAndCannotSeek)
{
    std::string text = "untouched";
    EXPECT_EQ(read(0, 16, &text), 0);
    // Descriptor 2 is open for reading as well, since all three share one read-write file.
    EXPECT_EQ(read(2, 16), 0);
    EXPECT_EQ(in(sh, [] { return emu::sys_lseek(1, 0, 0); }), -ESPIPE);
    long fd = open("/dev/console", O_RDONLY);
    // The descriptor's access mode refuses this write, so nothing may reach the output.
    EXPECT_EQ(write(fd, "x"), -EBADF);
    EXPECT_THAT(console_output(), IsEmpty());
}

// Each case places its data right against the end of the mapped buffer, so a larger count runs
// into the unmapped page.
struct ConsoleWriteCase {
    const char *name;
    std::uint32_t readable; // bytes of the buffer mapped before an unmapped page
    std::uint32_t count;
    long result; // also the bytes that reach the output
};

class ConsoleWrite : public FilesTest, public ::testing::WithParamInterface<ConsoleWriteCase>
{
};

// The console takes a write 2048 bytes at a time: a chunk that cannot be copied whole is not
// written, and the chunks before it are the result.
TEST_P(ConsoleWrite, IsCopiedChunkByChunkUpToABadChunk)
{
    const ConsoleWriteCase &c = GetParam();
    std::string data;
    // A chunk of 2048 bytes is not a multiple of 26 letters, so a chunk repeated or taken from the
    // wrong offset would show up as different text.
    for (std::uint32_t i = 0; i < c.readable; i++)
        data += static_cast<char>('a' + i % 26);
    const emu::UserAddr buf = buffer(sh) + buffer_size - c.readable;
    ASSERT_EQ(emu::poke(sh, buf, data.data(), data.size()), static_cast<long>(data.size()));
    EXPECT_EQ(in(sh, [&] { return emu::sys_write(1, buf, c.count); }), c.result);
    std::string out;
    // How the output is split into pieces is not at issue here, so they are joined.
    for (const auto &[pid, text] : console_output())
        out += text;
    EXPECT_EQ(out, data.substr(0, c.result > 0 ? static_cast<std::size_t>(c.result) : 0));
}

// With 5000 readable bytes and 6000 asked for, two chunks make 4096; the third needs 1904 bytes
// and finds 904, so none of it is written. With 100 readable of 200 the first chunk already fails,
// and there is no earlier progress to report, hence -EFAULT.
const ConsoleWriteCase console_write_cases[] = {
    {"whole", 8192, 8192, 8192},
    {"fault_in_the_first_chunk", 100, 200, -EFAULT},
    {"fault_in_a_later_chunk", 5000, 6000, 4096},
    {"fault_right_after_a_chunk", 4096, 4097, 4096},
    {"nothing_mapped", 0, 1, -EFAULT},
};

INSTANTIATE_TEST_SUITE_P(Console, ConsoleWrite, ::testing::ValuesIn(console_write_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FilesTest, OneConsoleWriterAtATime)
{
    // The writer's copy waits on a user fault in its third chunk, in the middle of its write.
    emu::Pid slow = spawn("slow");
    const emu::UserAddr buf = buffer(slow);
    const std::string head(emu::page_size, 'a');
    ASSERT_EQ(emu::poke(slow, buf, head.data(), head.size()), static_cast<long>(head.size()));
    // A touch of this page now waits until the test resolves the fault, which holds the writer at
    // a known point.
    ASSERT_EQ(emu::register_user_faults(slow, buf + emu::page_size, emu::page_size), 0);
    // 5000 bytes make chunks of 2048, 2048 and 904, and the third begins exactly at the waiting
    // page.
    emu::Job writing = emu::start(slow, [&] { return emu::sys_write(1, buf, 5000); });
    // Lets the writer run until it blocks; the check below would otherwise prove nothing.
    emu::settle();
    ASSERT_FALSE(writing.finished());

    long nonblocking = open("/dev/console", O_WRONLY | O_NONBLOCK);
    // Opening succeeds while another process is writing; it is the write that would have to wait,
    // and O_NONBLOCK turns that into -EAGAIN.
    EXPECT_EQ(write(nonblocking, "b"), -EAGAIN);
    ASSERT_EQ(emu::poke(sh, buffer(sh), "c\n", 2), 2);
    const emu::UserAddr sh_buf = buffer(sh);
    emu::Job waiting = emu::start(sh, [&] { return emu::sys_write(1, sh_buf, 2); });
    emu::settle();
    EXPECT_FALSE(waiting.finished());
    // The first two chunks are already out, while the waiting writer has added nothing.
    EXPECT_THAT(console_output(), ElementsAre(Pair(slow, head)));

    const std::string tail(emu::page_size, 'z');
    ASSERT_EQ(emu::resolve_user_fault(slow, buf + emu::page_size, tail.data(), tail.size()), 0);
    EXPECT_EQ(writing.wait().value, 5000);
    EXPECT_EQ(waiting.wait().value, 2);
    // The remaining 904 bytes come before "c\n", so the second writer got in only after the first
    // had finished its whole write.
    EXPECT_THAT(console_output(), ElementsAre(Pair(slow, std::string(904, 'z')), Pair(sh, "c\n")));
}

TEST_F(FilesTest, ASignalEndsAConsoleWriteAfterTheChunkInProgress)
{
    emu::Pid slow = spawn("slow");
    // Without a handler SIGUSR1 would end the process, and there would be no result to check.
    ASSERT_EQ(emu::set_signal_action(slow, SIGUSR1, emu::Disposition::handler), 0);
    const emu::UserAddr buf = buffer(slow);
    // The second chunk waits on a fault in the second page.
    const emu::UserAddr start = buf + emu::page_size - 3000;
    const std::string head(3000, 'a');
    ASSERT_EQ(emu::poke(slow, start, head.data(), head.size()), 3000);
    ASSERT_EQ(emu::register_user_faults(slow, buf + emu::page_size, emu::page_size), 0);
    emu::Job writing = emu::start(slow, [&] { return emu::sys_write(1, start, 6000); });
    emu::settle();
    ASSERT_FALSE(writing.finished());
    EXPECT_EQ(emu::kill(slow, SIGUSR1), 0);
    emu::settle();
    // The signal doesn't break off a copy that waits on a fault.
    ASSERT_FALSE(writing.finished());
    const std::string tail(emu::page_size, 'z');
    ASSERT_EQ(emu::resolve_user_fault(slow, buf + emu::page_size, tail.data(), tail.size()), 0);
    // Once the page arrives the second chunk is completed, and then the signal ends the write:
    // 4096 of 6000 bytes.
    EXPECT_EQ(writing.wait().value, 4096);
    EXPECT_THAT(console_output(), ElementsAre(Pair(slow, head + std::string(1096, 'z'))));
}

TEST_F(FilesTest, ASignalEndsTheWaitForTheConsole)
{
    emu::Pid slow = spawn("slow");
    const emu::UserAddr buf = buffer(slow);
    // The fault is in the very first page, so the writer holds the console without having written
    // anything.
    ASSERT_EQ(emu::register_user_faults(slow, buf, emu::page_size), 0);
    emu::Job writing = emu::start(slow, [&] { return emu::sys_write(1, buf, 10); });
    emu::settle();

    // Nothing written yet: with a handler the call fails, with SA_RESTART it waits again.
    emu::Pid caught = spawn("caught");
    emu::Pid restarted = spawn("restarted");
    ASSERT_EQ(emu::set_signal_action(caught, SIGUSR1, emu::Disposition::handler), 0);
    ASSERT_EQ(emu::set_signal_action(restarted, SIGUSR1, emu::Disposition::handler_restart), 0);
    ASSERT_EQ(emu::poke(caught, buffer(caught), "c", 1), 1);
    ASSERT_EQ(emu::poke(restarted, buffer(restarted), "r", 1), 1);
    const emu::UserAddr caught_buf = buffer(caught);
    const emu::UserAddr restarted_buf = buffer(restarted);
    emu::Job failing = emu::start(caught, [&] { return emu::sys_write(1, caught_buf, 1); });
    emu::Job waiting = emu::start(restarted, [&] { return emu::sys_write(1, restarted_buf, 1); });
    // Both writers must be waiting behind the slow one before the signals are sent, or the signals
    // would not interrupt a wait.
    emu::settle();
    EXPECT_EQ(emu::kill(caught, SIGUSR1), 0);
    EXPECT_EQ(emu::kill(restarted, SIGUSR1), 0);
    EXPECT_EQ(failing.wait().value, -EINTR);
    // Gives the restarted call time to act on its signal, so that being unfinished means it went
    // back to waiting.
    emu::settle();
    EXPECT_FALSE(waiting.finished());

    ASSERT_EQ(emu::resolve_user_fault(slow, buf, "0123456789", 10), 0);
    EXPECT_EQ(writing.wait().value, 10);
    EXPECT_EQ(waiting.wait().value, 1);
    // The interrupted write leaves no trace: its "c" is missing from the output.
    EXPECT_THAT(console_output(), ElementsAre(Pair(slow, "0123456789"), Pair(restarted, "r")));
}

TEST_F(FilesTest, NullReadsEndOfFileAndTakesEveryWrite)
{
    long fd = open("/dev/null", O_RDWR);
    ASSERT_EQ(fd, 3);
    EXPECT_EQ(read(fd, 16), 0);
    EXPECT_EQ(write(fd, "discarded"), 9);
    // The bytes are never read, so a buffer the process cannot read is no error...
    const emu::UserAddr unmapped = buffer(sh) + buffer_size;
    EXPECT_EQ(in(sh, [&] { return emu::sys_write(static_cast<int>(fd), unmapped, 100); }), 100);
    // ... unless access_ok refuses it.
    EXPECT_EQ(in(sh, [&] { return emu::sys_write(static_cast<int>(fd), 0x80000000u, 1); }),
              -EFAULT);
    // Seeking is accepted but goes nowhere: asked for 100, the device answers 0 and the position
    // stays there.
    EXPECT_EQ(in(sh, [&] { return emu::sys_lseek(static_cast<int>(fd), 100, 0); }), 0);
    // Index 3 is descriptor 3, because 0 to 2 are still open on the console.
    EXPECT_EQ(emu::open_files(sh)[3].pos, 0);
    EXPECT_THAT(console_output(), IsEmpty());
}

TEST_F(FilesTest, OtherMinorsOfTheKernelsMajorsHaveNoDevice)
{
    // Minor 3 is left out because it is /dev/null.
    for (unsigned int minor : {0u, 1u, 2u, 4u, 5u, 8u, 255u}) {
        const std::string path = "/dev/mem" + std::to_string(minor);
        // A node can be made for a number that has no device; the lack is noticed at open.
        ASSERT_EQ(mknod(path, S_IFCHR | 0600, 1, minor), 0);
        EXPECT_EQ(open(path, O_RDONLY), -ENXIO) << minor;
    }
    // Major 5 holds the two terminals only.
    ASSERT_EQ(mknod("/dev/ptmx", S_IFCHR | 0666, 5, 2), 0);
    EXPECT_EQ(open("/dev/ptmx", O_RDWR), -ENXIO);
}

} // namespace
} // namespace files_test
