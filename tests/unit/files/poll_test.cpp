// poll: what each descriptor reports, the wait for a wake-up, the timeout in virtual time and
// interruption by signals.

#include "files_fixture.h"

namespace files_test
{
namespace
{

using ::testing::ElementsAre;

// Runs poll on two device nodes, one whose readiness the tests set through /proc/vfs_probe and one
// without a poll operation, and checks the results and the revents left in user memory. The sh
// process sets the mask while a second process sleeps in a background poll, so sh stays free to
// wake it. A background test starts the poll, then causes an event or moves virtual time, and
// finally collects the outcome from the job.
class PollTest : public FilesTest
{
  protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        ASSERT_EQ(insmod("vfs_probe"), 0);
        // The module must be loaded first, since node_for looks up its major in /proc/devices.
        bare = node_for("vfs_probe", 0);
        pollable = node_for("vfs_probe", 1);
        poller = spawn("poller");
    }

    // What the pollable file's poll reports from now on; its queue is woken.
    void set_ready(unsigned int mask)
    {
        const std::string text = std::to_string(mask);
        ASSERT_EQ(echo("/proc/vfs_probe", text), static_cast<long>(text.size()));
    }

    // Places the array at the start of the process's buffer. set_ready writes its text through the
    // same place in sh's buffer, so for a poll in sh the mask has to be set before the array is
    // stored.
    emu::UserAddr put_fds(emu::Pid pid, const std::vector<emu::PollFd> &fds)
    {
        const emu::UserAddr addr = buffer(pid);
        EXPECT_EQ(emu::poke(pid, addr, fds.data(), fds.size() * sizeof(emu::PollFd)),
                  static_cast<long>(fds.size() * sizeof(emu::PollFd)));
        return addr;
    }

    std::vector<short> revents(emu::Pid pid, std::size_t n)
    {
        std::vector<emu::PollFd> fds(n);
        EXPECT_EQ(emu::peek(pid, buffer(pid), fds.data(), n * sizeof(emu::PollFd)),
                  static_cast<long>(n * sizeof(emu::PollFd)));
        std::vector<short> result;
        for (const emu::PollFd &fd : fds)
            result.push_back(fd.revents);
        return result;
    }

    long poll(emu::Pid pid, const std::vector<emu::PollFd> &fds, long timeout_ms)
    {
        const emu::UserAddr addr = put_fds(pid, fds);
        const auto n = static_cast<std::uint32_t>(fds.size());
        return in(pid, [&] { return emu::sys_poll(addr, n, timeout_ms); });
    }

    // A poll of the pollable file for POLLIN in the background, asleep once this returns.
    emu::Job start_poll(long timeout_ms)
    {
        fd = open_in(poller, pollable, O_RDONLY);
        EXPECT_GE(fd, 0);
        // The descriptor belongs to poller, not to sh. Seeding revents with -1, all bits set, lets
        // a later check for 0 prove that the kernel wrote the field.
        const emu::UserAddr addr = put_fds(poller, {{static_cast<std::int32_t>(fd), POLLIN, -1}});
        // Captures by value because the job goes on after this function's locals are gone.
        emu::Job job = emu::start(poller, [=] { return emu::sys_poll(addr, 1, timeout_ms); });
        emu::settle();
        EXPECT_FALSE(job.finished());
        return job;
    }

    std::string bare, pollable;
    emu::Pid poller = 0;
    long fd = -1;
};

TEST_F(PollTest, WokenByAWakeUpOnceSomethingIsReady)
{
    emu::Job job = start_poll(-1);
    // A wake-up with nothing ready: the poll looks again and goes back to sleep.
    set_ready(0);
    emu::settle();
    EXPECT_FALSE(job.finished());
    set_ready(POLLIN | POLLOUT);
    emu::Outcome outcome = job.wait();
    EXPECT_EQ(outcome.value, 1);
    EXPECT_THAT(revents(poller, 1), ElementsAre(POLLIN));
}

// Two processes sleep on separate open files of the same device, and one change of the mask has to
// end both polls. Waking just the first sleeper would leave the other asleep.
TEST_F(PollTest, EveryPollerOfAQueueIsWoken)
{
    emu::Job first = start_poll(-1);
    emu::Pid other = spawn("other");
    long other_fd = open_in(other, pollable, O_RDONLY);
    const emu::UserAddr addr = put_fds(other, {{static_cast<std::int32_t>(other_fd), POLLIN, 0}});
    emu::Job second = emu::start(other, [=] { return emu::sys_poll(addr, 1, -1); });
    emu::settle();
    EXPECT_FALSE(second.finished());
    set_ready(POLLIN);
    EXPECT_EQ(first.wait().value, 1);
    EXPECT_EQ(second.wait().value, 1);
}

struct TimeoutCase {
    const char *name;
    long timeout_ms;
    unsigned long ticks; // the poll ends at this tick, not one before
};

class PollWithATimeout : public PollTest, public ::testing::WithParamInterface<TimeoutCase>
{
};

// Steps to one tick before the deadline, checks that the poll still sleeps, then takes the last
// tick. For 15 ms that is asleep after tick 1 and done at tick 2; for 10 ms the first step is zero
// ticks.
TEST_P(PollWithATimeout, EndsWhenTheTimeoutHasPassed)
{
    const TimeoutCase &c = GetParam();
    emu::Job job = start_poll(c.timeout_ms);
    emu::advance_ticks(c.ticks - 1);
    EXPECT_FALSE(job.finished());
    emu::advance_ticks(1);
    emu::settle();
    ASSERT_TRUE(job.finished());
    EXPECT_EQ(job.wait().value, 0);
    EXPECT_THAT(revents(poller, 1), ElementsAre(0));
}

// Virtual time moves in ticks of 10 ms; a timeout is rounded up to whole ticks.
const TimeoutCase timeout_cases[] = {
    {"one_tick", 10, 1},
    {"part_of_a_tick", 1, 1},
    {"rounded_up", 15, 2},
    {"half_a_second", 500, 50},
};

INSTANTIATE_TEST_SUITE_P(Files, PollWithATimeout, ::testing::ValuesIn(timeout_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PollTest, NoDescriptorsWaitsForTheTimeout)
{
    // With a count of zero the null array is no error and poll acts as a plain sleep: 30 ms is 3
    // ticks, so it still sleeps after 2.
    emu::Job job = emu::start(poller, [] { return emu::sys_poll(0, 0, 30); });
    emu::settle();
    emu::advance_ticks(2);
    EXPECT_FALSE(job.finished());
    emu::advance_ticks(1);
    EXPECT_EQ(job.wait().value, 0);
}

struct SignalCase {
    const char *name;
    emu::Disposition disposition;
    int sig;
    long result; // 1: not interrupted (ends when the file is ready)
    bool killed;
};

class PollSignal : public PollTest, public ::testing::WithParamInterface<SignalCase>
{
};

TEST_P(PollSignal, EndsThePollOrLetsItGoOnByItsDisposition)
{
    const SignalCase &c = GetParam();
    ASSERT_EQ(emu::set_signal_action(poller, c.sig, c.disposition), 0);
    emu::Job job = start_poll(-1);
    ASSERT_EQ(emu::kill(poller, c.sig), 0);
    emu::settle();
    // A poll that goes on has no timeout, so the file must be made ready or the wait below would
    // not end.
    if (c.result == 1) {
        EXPECT_FALSE(job.finished());
        set_ready(POLLIN);
    }
    emu::Outcome outcome = job.wait();
    EXPECT_EQ(outcome.killed(), c.killed);
    if (!c.killed) {
        EXPECT_EQ(outcome.value, c.result);
        // Even after -EINTR the array is written back, so revents is 0 and not the seeded -1.
        EXPECT_THAT(revents(poller, 1), ElementsAre(c.result == 1 ? POLLIN : 0));
    }
}

const SignalCase signal_cases[] = {
    {"handler", emu::Disposition::handler, SIGUSR1, -EINTR, false},
    // poll is not restarted for a handler, SA_RESTART or not.
    {"handler_with_restart", emu::Disposition::handler_restart, SIGUSR1, -EINTR, false},
    {"ignored", emu::Disposition::ignore, SIGUSR1, 1, false},
    {"stop_signal_restarts", emu::Disposition::default_action, SIGTSTP, 1, false},
    {"terminating_default", emu::Disposition::default_action, SIGTERM, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Files, PollSignal, ::testing::ValuesIn(signal_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A stop signal (the board's processes are never stopped) restarts the call; the restarted poll
// waits only for what was left of its timeout.
TEST_F(PollTest, RestartedPollKeepsItsDeadline)
{
    emu::Job job = start_poll(100);
    emu::advance_ticks(4);
    ASSERT_EQ(emu::kill(poller, SIGSTOP), 0);
    emu::settle();
    EXPECT_FALSE(job.finished());
    // 100 ms is 10 ticks: 4 passed before the signal, so 5 more make 9 and the poll still sleeps,
    // and the tenth ends it. A restart with the full timeout would last until tick 14.
    emu::advance_ticks(5);
    EXPECT_FALSE(job.finished());
    emu::advance_ticks(1);
    emu::settle();
    ASSERT_TRUE(job.finished());
    EXPECT_EQ(job.wait().value, 0);
}

struct MaskCase {
    const char *name;
    int file;           // 0 the pollable file, 1 the file without poll, 2 a closed fd, 3 fd -1
    unsigned int ready; // what the pollable file reports
    short events;
    short revents;
};

class PollMask : public PollTest, public ::testing::WithParamInterface<MaskCase>
{
};

// The timeout of 0 makes the call return at once, ready or not, so the cases without events do not
// hang.
TEST_P(PollMask, ReventsShowTheRequestedEventsAndErrorsAlways)
{
    const MaskCase &c = GetParam();
    set_ready(c.ready);
    long fds[] = {open(pollable, O_RDONLY), open(bare, O_RDONLY), 9, -1};
    long n = poll(sh, {{static_cast<std::int32_t>(fds[c.file]), c.events, -1}}, 0);
    // poll counts entries with a nonzero revents, so POLLNVAL for a closed descriptor gives 1 and
    // a skipped -1 gives 0.
    EXPECT_EQ(n, c.revents ? 1 : 0);
    EXPECT_THAT(revents(sh, 1), ElementsAre(c.revents));
}

// Reported bits are cut down to the requested ones plus POLLERR and POLLHUP. With POLLERR, POLLHUP
// and POLLPRI ready and POLLIN asked for, POLLPRI drops out and the other two stay.
const MaskCase mask_cases[] = {
    {"asked_for_and_ready", 0, POLLIN | POLLOUT, POLLIN, POLLIN},
    {"ready_but_not_asked_for", 0, POLLOUT, POLLIN, 0},
    {"errors_and_hangups_always_reported", 0, POLLERR | POLLHUP | POLLPRI, POLLIN,
     POLLERR | POLLHUP},
    {"default_mask_without_poll", 1, 0, POLLIN | POLLOUT | POLLPRI, POLLIN | POLLOUT},
    {"default_mask_normal_data", 1, 0, POLLRDNORM | POLLRDBAND, POLLRDNORM},
    {"closed_descriptor", 2, 0, 0, POLLNVAL},
    {"negative_descriptor_skipped", 3, POLLIN, POLLIN, 0},
};

INSTANTIATE_TEST_SUITE_P(Files, PollMask, ::testing::ValuesIn(mask_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PollTest, CountsTheDescriptorsWithEvents)
{
    set_ready(POLLIN);
    long a = open(pollable, O_RDONLY);
    long b = open(bare, O_RDONLY);
    std::vector<emu::PollFd> fds = {{static_cast<std::int32_t>(a), POLLIN, -1},
                                    {-1, POLLIN, -1},
                                    {static_cast<std::int32_t>(b), POLLPRI, -1},
                                    {static_cast<std::int32_t>(b), POLLOUT, -1},
                                    {42, POLLIN, -1}};
    // The count is of entries, not of distinct files: the first, fourth and fifth have events, and
    // b counts for POLLOUT but not for POLLPRI. Since some entries are ready, the endless timeout
    // does not put the call to sleep.
    EXPECT_EQ(poll(sh, fds, -1), 3);
    EXPECT_THAT(revents(sh, fds.size()), ElementsAre(POLLIN, 0, 0, POLLOUT, POLLNVAL));
}

TEST_F(PollTest, ABadDescriptorArrayFailsThePoll)
{
    long a = open(pollable, O_RDONLY);
    const emu::PollFd entry{static_cast<std::int32_t>(a), POLLIN, 0};
    EXPECT_EQ(in(sh, [&] { return emu::sys_poll(buffer(sh), 1025, 0); }), -EINVAL);
    // An entry takes 8 bytes, so one that starts 4 bytes before the end of the buffer is only half
    // inside it.
    EXPECT_EQ(in(sh, [&] { return emu::sys_poll(buffer(sh) + buffer_size - 4, 1, 0); }), -EFAULT);
    EXPECT_EQ(in(sh, [&] { return emu::sys_poll(0x7ffffffcu, 1, 0); }), -EFAULT);

    // Read-only memory: the poll runs, but its results cannot be written back.
    set_ready(POLLIN);
    long ro = emu::map(sh, 0, emu::page_size, emu::prot_read | emu::prot_write);
    ASSERT_GT(ro, 0);
    const auto ro_addr = static_cast<emu::UserAddr>(ro);
    ASSERT_EQ(emu::poke(sh, ro_addr, &entry, sizeof(entry)), 8);
    ASSERT_EQ(emu::protect(sh, ro_addr, emu::page_size, emu::prot_read), 0);
    // The entry is ready and would count as 1, but the failed write of revents turns the result
    // into -EFAULT.
    EXPECT_EQ(in(sh, [&] { return emu::sys_poll(ro_addr, 1, 0); }), -EFAULT);
}

} // namespace
} // namespace files_test
