// The board agent's primitives on the board's real kernel, booted once for the suite: processes,
// calls that return, block and are interrupted, faults, signals, files, modules, the log.

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/wait.h>

#include "protocol.h"
#include "real_kernel.h"

namespace
{

using namespace tolmsh::real;

// The board's numbers the cases use: o32 system calls, MIPS errors, signals and flags.
constexpr uint32_t nr_write = 4004, nr_open = 4005, nr_close = 4006, nr_getpid = 4020,
                   nr_pause = 4029, nr_read = 4003, nr_mprotect = 4125;
constexpr int32_t eintr = 4, efault = 14, enoent = 2, esrch = 3, ebusy = 16, einval = 22, e2big = 7;
constexpr int sigterm = 15, sigusr1 = 16;
constexpr uint32_t o_wronly = 1, o_rdonly = 0, o_nonblock = 0x80, prot_read = 1;
constexpr uint32_t syslog_read_all = 3, syslog_clear = 5;
constexpr uint32_t kernel_address = 0x80000000u;

std::string env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}

class RealKernelTest : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        KernelOptions o;
        o.kit = env("TOLM_BOARD_KIT");
        o.agent = env("TOLM_BOARD_AGENT");
        o.module_dirs = {env("TOLM_BOARD_MODULES")};
        if (!env("TOLM_BOARD_PROGRAMS").empty())
            o.program_dirs = {env("TOLM_BOARD_PROGRAMS")};
        board = new RealKernel(o);
    }
    static void TearDownTestSuite()
    {
        delete board;
        board = nullptr;
    }

    AgentClient &agent() { return board->agent(); }

    Spawned spawn(const std::string &name, int parent = 0)
    {
        Spawned s = agent().spawn(name, parent);
        EXPECT_GT(s.pid, 0) << name;
        return s;
    }

    // Makes the call, lets the board settle and gives its result; fails when it did not return.
    int32_t call(int pid, uint32_t nr, std::array<uint32_t, 7> args = {})
    {
        EXPECT_EQ(agent().call({pid, nr, args}), 0);
        Settled s = agent().settle();
        for (const BoardEvent &e : s.events)
            if (e.pid == pid && e.kind == BoardEvent::Returned)
                return e.value;
        ADD_FAILURE() << "the call " << nr << " did not return";
        return 0;
    }

    // The path as a string in the process's slot, at offset.
    uint32_t put_string(const Spawned &p, const std::string &s, uint32_t offset = 0)
    {
        EXPECT_EQ(agent().poke(p.pid, p.slot_address + offset, s + '\0'),
                  static_cast<int32_t>(s.size() + 1));
        return p.slot_address + offset;
    }

    void end(const Spawned &p) { agent().end(p.pid); }

    static RealKernel *board;
};

RealKernel *RealKernelTest::board = nullptr;

TEST_F(RealKernelTest, AgentAnswersWithItsVersionAndLayout)
{
    EXPECT_EQ(board->hello().page_size, 4096u);
    EXPECT_GE(board->hello().unmapped_address, 0x400000u);
    EXPECT_LT(board->hello().unmapped_address, kernel_address);
}

TEST_F(RealKernelTest, CallsReturnTheirResults)
{
    Spawned p = spawn("caller");
    EXPECT_EQ(call(p.pid, nr_getpid), p.pid);
    uint32_t path = put_string(p, "/dev/null");
    int32_t fd = call(p.pid, nr_open, {path, o_wronly});
    ASSERT_GE(fd, 3);
    EXPECT_EQ(call(p.pid, nr_write, {static_cast<uint32_t>(fd), p.slot_address, 5}), 5);
    EXPECT_EQ(call(p.pid, nr_close, {static_cast<uint32_t>(fd)}), 0);
    EXPECT_EQ(call(p.pid, nr_open, {put_string(p, "/nothere"), o_rdonly}), -enoent);
    end(p);
}

// Buffers the kernel must refuse with EFAULT: nothing mapped, a kernel address, read-only.
TEST_F(RealKernelTest, BadBuffersFault)
{
    Spawned p = spawn("faults");
    int32_t fd = call(p.pid, nr_open, {put_string(p, "/proc/loadavg"), o_rdonly});
    ASSERT_GE(fd, 3);
    const uint32_t f = static_cast<uint32_t>(fd);
    EXPECT_EQ(call(p.pid, nr_read, {f, board->hello().unmapped_address, 16}), -efault);
    EXPECT_EQ(call(p.pid, nr_read, {f, kernel_address, 16}), -efault);
    uint32_t page = p.slot_address + 4096;
    EXPECT_EQ(agent().call({p.pid, nr_read, {f, page, 16}, page, 4096, prot_read}), 0);
    Settled s = agent().settle();
    ASSERT_EQ(s.events.size(), 1u);
    EXPECT_EQ(s.events[0].value, -efault);
    end(p);
}

TEST_F(RealKernelTest, BlockedCallIsInterruptedByACaughtSignal)
{
    Spawned p = spawn("sleeper");
    EXPECT_EQ(agent().sigaction(p.pid, sigusr1, AgentDisposition::Catch), 0);
    EXPECT_EQ(agent().call({p.pid, nr_pause, {}}), 0);
    Settled s = agent().settle();
    EXPECT_TRUE(s.events.empty());
    ASSERT_EQ(s.pending.size(), 1u);
    EXPECT_EQ(s.pending[0].pid, p.pid);
    EXPECT_TRUE(s.pending[0].blocked);
    EXPECT_EQ(s.pending[0].state, 'S');
    // A process in a call takes no other request.
    EXPECT_EQ(agent().call({p.pid, nr_getpid, {}}), -ebusy);
    EXPECT_EQ(agent().sigaction(p.pid, sigterm, AgentDisposition::Ignore), -ebusy);

    EXPECT_EQ(agent().kill(p.pid, sigusr1), 0);
    s = agent().settle();
    ASSERT_EQ(s.events.size(), 2u);
    EXPECT_EQ(s.events[0].kind, BoardEvent::Caught);
    EXPECT_EQ(s.events[0].value, sigusr1);
    EXPECT_EQ(s.events[1].kind, BoardEvent::Returned);
    EXPECT_EQ(s.events[1].value, -eintr);
    EXPECT_TRUE(s.pending.empty());
    end(p);
}

TEST_F(RealKernelTest, ASignalWithItsDefaultActionEndsTheProcessInItsCall)
{
    Spawned p = spawn("victim");
    EXPECT_EQ(agent().call({p.pid, nr_pause, {}}), 0);
    agent().settle();
    EXPECT_EQ(agent().kill(p.pid, sigterm), 0);
    Settled s = agent().settle();
    ASSERT_EQ(s.events.size(), 1u);
    EXPECT_EQ(s.events[0].kind, BoardEvent::Exited);
    EXPECT_EQ(s.events[0].value & 0x7f, sigterm);
    EXPECT_EQ(agent().call({p.pid, nr_getpid, {}}), -esrch);
}

TEST_F(RealKernelTest, AChildHasCopiesOfItsParentsDescriptors)
{
    Spawned parent = spawn("parent");
    int32_t fd = call(parent.pid, nr_open, {put_string(parent, "/dev/null"), o_wronly});
    ASSERT_GE(fd, 3);
    Spawned child = spawn("child", parent.pid);
    std::vector<OpenFile> open;
    ASSERT_GE(agent().files(child.pid, open), 0);
    bool found = false;
    for (const OpenFile &f : open)
        found = found || (f.fd == fd && f.target == "/dev/null" && (f.flags & 3) == o_wronly);
    EXPECT_TRUE(found);
    // The child's own copy: closing it leaves the parent's open.
    EXPECT_EQ(call(child.pid, nr_close, {static_cast<uint32_t>(fd)}), 0);
    EXPECT_EQ(call(parent.pid, nr_write, {static_cast<uint32_t>(fd), parent.slot_address, 1}), 1);
    end(child);
    end(parent);
}

TEST_F(RealKernelTest, MemoryOutsideAProcesssSlotIsRefused)
{
    Spawned p = spawn("memory");
    std::string back;
    EXPECT_EQ(agent().poke(p.pid, p.slot_address + 100, "abc"), 3);
    EXPECT_EQ(agent().peek(p.pid, p.slot_address + 100, 3, back), 3);
    EXPECT_EQ(back, "abc");
    EXPECT_EQ(agent().peek(p.pid, p.slot_address - 1, 2, back), -efault);
    EXPECT_EQ(agent().poke(p.pid, board->hello().unmapped_address, "x"), -efault);
    // The process's own protection holds, though the agent's view of the slot is writable.
    uint32_t page = p.slot_address + 8192;
    EXPECT_EQ(call(p.pid, nr_mprotect, {page, 4096, prot_read}), 0);
    EXPECT_EQ(agent().poke(p.pid, page + 4000, "ab"), -efault);
    EXPECT_EQ(agent().poke(p.pid, page - 1, "ab"), -efault);
    EXPECT_EQ(agent().peek(p.pid, page - 1, 2, back), 2);
    EXPECT_EQ(call(p.pid, nr_mprotect, {page, 4096, 0}), 0);
    EXPECT_EQ(agent().peek(p.pid, page - 1, 2, back), -efault);
    end(p);
    EXPECT_EQ(agent().peek(p.pid, p.slot_address, 1, back), -efault);
}

TEST_F(RealKernelTest, FilesOfTheBoardsTree)
{
    FileStat st{};
    ASSERT_EQ(agent().stat("/dev/null", true, st), 0);
    EXPECT_EQ(st.mode & 0170000u, 0020000u);
    EXPECT_EQ(st.rdev, 0x103u);
    EXPECT_EQ(agent().stat("/nothere", true, st), -enoent);
    std::vector<DirEntry> entries;
    ASSERT_GT(agent().readdir("/dev", entries), 0);
    std::vector<std::string> names;
    for (const DirEntry &e : entries)
        names.push_back(e.name);
    EXPECT_NE(std::find(names.begin(), names.end(), "tty"), names.end());
}

// A batch's sub-requests, {type, payload} each, as the agent reads them.
Message batch_of(const std::vector<std::pair<uint32_t, Message>> &requests)
{
    Message m;
    m.word(static_cast<uint32_t>(requests.size()));
    for (const auto &[type, payload] : requests)
        m.word(type).word(static_cast<uint32_t>(payload.data().size())).bytes(payload.data());
    return m;
}

// Each sub-request is served in order and answered by its own reply; one the agent refuses
// (unknown, too short, a batch in a batch, power off) is answered by its error and the rest go
// on; a reply that does not fit beside the others is refused by itself.
TEST_F(RealKernelTest, ABatchAnswersEachRequestInOrder)
{
    Spawned p = spawn("batched");
    const uint32_t at = p.slot_address + 64;
    const uint32_t pid = static_cast<uint32_t>(p.pid);
    struct Case {
        uint32_t type;
        Message payload;
        uint32_t reply_type;
        int32_t result;
    };
    const uint32_t error = AGENT_ERROR;
    std::vector<Case> cases = {
        {AGENT_POKE, Message().word(pid).word(at).word(3).bytes("xyz"), AGENT_POKE | AGENT_REPLY,
         3},
        {999, Message(), error, -einval},
        {AGENT_PEEK, Message().word(pid).word(at).word(3), AGENT_PEEK | AGENT_REPLY, 3},
        {AGENT_KILL, Message().word(pid), error, -einval}, // too short
        {AGENT_BATCH, batch_of({{AGENT_KILL, Message().word(pid).word(sigterm)}}), error, -einval},
        {AGENT_POWER_OFF, Message(), error, -einval},
        {AGENT_PEEK, Message().word(pid).word(p.slot_address).word(40000), AGENT_PEEK | AGENT_REPLY,
         40000},
        {AGENT_PEEK, Message().word(pid).word(p.slot_address).word(40000), error, -e2big},
        {AGENT_ZERO, Message().word(pid).word(at).word(3), AGENT_ZERO | AGENT_REPLY, 3},
        {AGENT_STAT, Message().word(1).string("/nothere"), AGENT_STAT | AGENT_REPLY, -enoent},
    };
    std::vector<std::pair<uint32_t, Message>> requests;
    for (const Case &c : cases)
        requests.push_back({c.type, c.payload});
    Reader r = agent().request(AGENT_BATCH, batch_of(requests));
    ASSERT_EQ(r.word(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.word(), cases[i].reply_type);
        Reader reply(r.bytes(r.word()));
        EXPECT_EQ(reply.result(), cases[i].result);
        if (i == 2) {
            EXPECT_EQ(reply.bytes(3), "xyz");
        }
    }
    EXPECT_EQ(r.left(), 0u);
    // The batch's power off was refused: the board still answers, and the zero went after the
    // peek.
    std::string back;
    EXPECT_EQ(agent().peek(p.pid, at, 3, back), 3);
    EXPECT_EQ(back, std::string(3, '\0'));
    end(p);
}

// A batch whose replies cannot all fit in a frame is answered as far as they do: the rest are
// not served. One whose count does not match what it holds is refused whole.
TEST_F(RealKernelTest, ABatchTooLongIsAnsweredAsFarAsItFits)
{
    Spawned p = spawn("long");
    std::vector<std::pair<uint32_t, Message>> requests(
        3000,
        {AGENT_PEEK, Message().word(static_cast<uint32_t>(p.pid)).word(p.slot_address).word(20)});
    Reader r = agent().request(AGENT_BATCH, batch_of(requests));
    uint32_t answered = r.word();
    EXPECT_GT(answered, 1000u);
    EXPECT_LT(answered, 3000u);
    Message bad = batch_of({{AGENT_PEEK, Message().word(1).word(0).word(0)}});
    std::string short_by_one = bad.data().substr(0, bad.data().size() - 1);
    EXPECT_THROW(agent().request(AGENT_BATCH, Message().bytes(short_by_one)), BoardError);
    EXPECT_THROW(agent().request(AGENT_BATCH, Message().word(2).bytes(bad.data().substr(4))),
                 BoardError);
    end(p);
}

// The client's batch: many stats in one go, each in its place, however many frames they take.
TEST_F(RealKernelTest, TheClientsBatchFillsEachReply)
{
    std::vector<FileStat> stats(400);
    std::vector<int32_t> results(400, 1);
    AgentBatch b;
    for (size_t i = 0; i < stats.size(); i++)
        b.stat(i % 2 ? "/dev/null" : "/nothere", true, stats[i], results[i]);
    uint64_t trips = agent().traffic().round_trips;
    agent().run(b);
    EXPECT_LE(agent().traffic().round_trips - trips, 2u);
    for (size_t i = 0; i < stats.size(); i++) {
        EXPECT_EQ(results[i], i % 2 ? 0 : -enoent) << i;
        if (i % 2) {
            EXPECT_EQ(stats[i].rdev, 0x103u) << i;
        }
    }
}

TEST_F(RealKernelTest, ModulesLoadAndUnloadAndTheLogShowsThem)
{
    std::string text;
    EXPECT_EQ(agent().syslog(syslog_clear, 0, text), 0);
    ASSERT_EQ(agent().insmod("params", "some_number=7"), 0);
    std::string modules;
    ASSERT_GT(agent().read_file("/proc/modules", modules), 0);
    EXPECT_NE(modules.find("params "), std::string::npos);
    EXPECT_GT(agent().syslog(syslog_read_all, 16384, text), 0);
    EXPECT_NE(text.find("params: some_number=7"), std::string::npos) << text;
    EXPECT_EQ(agent().rmmod("params", o_nonblock), 0);
    EXPECT_EQ(agent().rmmod("params", o_nonblock), -enoent);
    EXPECT_EQ(agent().insmod("nosuch", ""), -enoent);
}

// A process executes only a program of /bin, by a name without '/'; one it does not have
// leaves it as it was, serving calls.
TEST_F(RealKernelTest, AProgramNotInBinIsRefused)
{
    Spawned p = spawn("refused");
    EXPECT_EQ(agent().exec(p.pid, {"../bin/tolmctl"}), -einval);
    EXPECT_EQ(agent().exec(p.pid, {"/init"}), -einval);
    EXPECT_EQ(agent().exec(p.pid, {}), -einval);
    EXPECT_EQ(agent().exec(p.pid, {"nothere"}), -enoent);
    EXPECT_EQ(call(p.pid, nr_getpid), p.pid);
    end(p);
    EXPECT_EQ(agent().exec(p.pid, {"tolmctl"}), -esrch);
}

// All a program writes is handed out by the time its end is an event, in the order written.
TEST_F(RealKernelTest, AProgramsOutputComesBeforeItsEnd)
{
    if (env("TOLM_BOARD_PROGRAMS").empty())
        GTEST_SKIP() << "no board programs in the initramfs (TOLM_BOARD_PROGRAMS)";
    Spawned p = spawn("prog");
    ASSERT_EQ(agent().exec(p.pid, {"tolmctl", "frobnicate"}), 0);
    EXPECT_EQ(agent().exec(p.pid, {"tolmctl"}), -esrch);
    std::string text;
    std::optional<int32_t> status;
    for (int settles = 0; settles < 10 && !status; settles++) {
        for (const BoardEvent &e : agent().settle().events)
            if (e.pid == p.pid && e.kind == BoardEvent::Exited)
                status = e.value;
        for (const ProgramOutput &o : agent().output())
            if (o.pid == p.pid)
                text += o.text;
    }
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
    EXPECT_EQ(text.rfind("tolmctl: unknown command 'frobnicate'\n", 0), 0u) << text;
    EXPECT_NE(text.find("Usage: tolmctl"), std::string::npos) << text;
    EXPECT_TRUE(agent().output().empty());
}

} // namespace
