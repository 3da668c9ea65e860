// The board contract on the board's real kernel, booted once for the suite: processes and their
// calls, programs of several calls, signals, memory, the tree, modules and the log.

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

#include "board/board_numbers.h"
#include "real_board.h"

namespace
{

using namespace tolmsh;

constexpr int nr_getpid = 4020, nr_pause = 4029;

class RealBoardTest : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        const char *kit = std::getenv("TOLM_BOARD_KIT");
        std::string error;
        board = real::make_real_board(kit ? kit : "", error).release();
        ASSERT_NE(board, nullptr) << error;
    }
    static void TearDownTestSuite()
    {
        delete board;
        board = nullptr;
    }

    // The call's result once the board settled; fails when it has not ended.
    long run(Pid pid, Syscall call)
    {
        board->start(pid, call);
        board->settle();
        std::optional<Outcome> end = board->take_end(pid);
        EXPECT_TRUE(end.has_value());
        return end ? end->value : 0;
    }

    UserAddr string_at(Pid pid, const std::string &s)
    {
        long addr = board->map(pid, 0, s.size() + 1, prot_read | prot_write);
        EXPECT_GT(addr, 0);
        EXPECT_EQ(board->poke(pid, static_cast<UserAddr>(addr), s.c_str(), s.size() + 1),
                  static_cast<long>(s.size() + 1));
        return static_cast<UserAddr>(addr);
    }

    static Board *board;
};

Board *RealBoardTest::board = nullptr;

TEST_F(RealBoardTest, HasNoEmulatedCapabilities)
{
    EXPECT_EQ(board->emulated(), nullptr);
}

TEST_F(RealBoardTest, ACallReturnsItsResultOnce)
{
    Pid p = board->spawn("sh");
    EXPECT_EQ(run(p, {nr_getpid}), p);
    EXPECT_FALSE(board->take_end(p).has_value());
    long fd = run(p, {board_NR_open, {string_at(p, "/dev/null"), board_O_WRONLY}});
    EXPECT_GE(fd, 3);
    EXPECT_EQ(run(p, {board_NR_open, {string_at(p, "/nothere"), board_O_RDONLY}}), -board_ENOENT);
    std::vector<OpenFileInfo> open = board->open_files(p);
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(open.back().fd, fd);
    EXPECT_EQ(open.back().path, "/dev/null");
    EXPECT_EQ(board->exit_process(p, 3), 0);
    ASSERT_TRUE(board->termination(p).has_value());
    EXPECT_EQ(board->termination(p)->status, 3);
    EXPECT_EQ(board->exit_process(p, 0), -board_ESRCH);
}

// A program of three calls, each made once the one before returned: open, read, close.
class CatProgram : public UserProgram
{
  public:
    CatProgram(UserAddr path, UserAddr buf) : path_(path), buf_(buf) {}
    bool next(Board &, std::optional<long> previous, Syscall &call) override
    {
        results.push_back(previous.value_or(0));
        switch (step_++) {
        case 0:
            call = {board_NR_open, {path_, board_O_RDONLY}};
            return true;
        case 1:
            call = {board_NR_read, {static_cast<uint32_t>(*previous), buf_, 64}};
            fd_ = static_cast<uint32_t>(*previous);
            return true;
        case 2:
            call = {board_NR_close, {fd_}};
            return true;
        }
        return false;
    }
    std::vector<long> results;

  private:
    UserAddr path_, buf_;
    uint32_t fd_ = 0;
    int step_ = 0;
};

TEST_F(RealBoardTest, AProgramMakesItsCallsInTurn)
{
    Pid p = board->spawn("cat");
    UserAddr buf = static_cast<UserAddr>(board->map(p, 0, 64, prot_read | prot_write));
    auto program = std::make_shared<CatProgram>(string_at(p, "/proc/sys/kernel/ostype"), buf);
    board->start(p, program);
    board->settle();
    std::optional<Outcome> end = board->take_end(p);
    ASSERT_TRUE(end.has_value());
    ASSERT_EQ(program->results.size(), 4u);
    EXPECT_EQ(program->results[2], 6); // "Linux\n"
    EXPECT_EQ(program->results[3], 0);
    char text[6];
    EXPECT_EQ(board->peek(p, buf, text, 6), 6);
    EXPECT_EQ(std::string(text, 6), "Linux\n");
    board->exit_process(p, 0);
}

TEST_F(RealBoardTest, ACaughtSignalInterruptsABlockedCall)
{
    Pid p = board->spawn("sleeper");
    EXPECT_EQ(board->set_signal_action(p, board_SIGUSR1, Disposition::handler), 0);
    EXPECT_EQ(board->set_signal_action(p, board_SIGKILL, Disposition::handler), -board_EINVAL);
    board->start(p, {nr_pause});
    board->settle();
    EXPECT_FALSE(board->take_end(p).has_value());
    auto ps = board->processes();
    auto me = std::find_if(ps.begin(), ps.end(), [&](const ProcessInfo &i) { return i.pid == p; });
    ASSERT_NE(me, ps.end());
    EXPECT_EQ(me->name, "sleeper");
    EXPECT_EQ(me->state, 'S');
    EXPECT_FALSE(me->kernel_thread);
    EXPECT_TRUE(
        std::any_of(ps.begin(), ps.end(), [](const ProcessInfo &i) { return i.kernel_thread; }));
    EXPECT_EQ(board->kill(p, board_SIGUSR1), 0);
    board->settle();
    EXPECT_EQ(board->take_caught_signals(p), std::vector<int>{board_SIGUSR1});
    std::optional<Outcome> end = board->take_end(p);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->value, -board_EINTR);

    board->start(p, {nr_pause});
    board->settle();
    EXPECT_EQ(board->kill(p, board_SIGTERM), 0);
    board->settle();
    end = board->take_end(p);
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->killed());
    EXPECT_EQ(end->signal, board_SIGTERM);
}

TEST_F(RealBoardTest, MemoryKeepsItsProtection)
{
    Pid p = board->spawn("memory");
    long addr = board->map(p, 0, 4096, prot_read);
    ASSERT_GT(addr, 0);
    const UserAddr page = static_cast<UserAddr>(addr);
    char byte = 1;
    EXPECT_EQ(board->peek(p, page, &byte, 1), 1);
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(board->poke(p, page, "x", 1), -board_EFAULT);
    EXPECT_EQ(board->protect(p, page, 4096, prot_read | prot_write), 0);
    EXPECT_EQ(board->poke(p, page, "x", 1), 1);
    EXPECT_EQ(board->unmap(p, page, 4096), 0);
    EXPECT_EQ(board->peek(p, page, &byte, 1), -board_EFAULT);
    // The kernel refuses a buffer that is no longer mapped.
    long fd = run(p, {board_NR_open, {string_at(p, "/dev/null"), board_O_RDONLY}});
    EXPECT_EQ(run(p, {board_NR_read, {static_cast<uint32_t>(fd), page, 1}}), 0);
    long zero = run(p, {board_NR_open, {string_at(p, "/proc/uptime"), board_O_RDONLY}});
    EXPECT_EQ(run(p, {board_NR_read, {static_cast<uint32_t>(zero), page, 1}}), -board_EFAULT);
    board->exit_process(p, 0);
}

TEST_F(RealBoardTest, TheTreeAsLsSeesIt)
{
    NodeInfo info;
    ASSERT_EQ(board->stat("/dev/null", info), 0);
    EXPECT_EQ(info.name, "null");
    EXPECT_EQ(info.mode & 0170000u, 0020000u);
    EXPECT_EQ(info.major, 1u);
    EXPECT_EQ(info.minor, 3u);
    EXPECT_EQ(board->stat("/nothere", info), -board_ENOENT);
    std::vector<NodeInfo> entries;
    ASSERT_EQ(board->list_dir("/dev", entries), 0);
    EXPECT_EQ(entries.size(), 3u); // console, null, tty
    EXPECT_EQ(board->char_device_name(1, 3), "mem");
}

TEST_F(RealBoardTest, AModuleLoadsThroughItsPathAndTheLogShowsIt)
{
    Pid p = board->spawn("insmod");
    board->log_clear();
    uint64_t mark = board->log_mark();
    long r = run(p, {board_NR_init_module,
                     {string_at(p, board->module_path("params")), string_at(p, "count=5")}});
    EXPECT_EQ(r, 0);
    auto modules = board->loaded_modules();
    ASSERT_FALSE(modules.empty());
    EXPECT_EQ(modules.front().name, "params");
    EXPECT_EQ(modules.front().state, "Live");
    auto lines = board->log_since(mark);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogLine &l) {
        return l.text.find("count=5") != std::string::npos && l.level == 6;
    }));
    EXPECT_EQ(run(p, {board_NR_delete_module, {string_at(p, "params"), module_flag_nonblock}}), 0);
    EXPECT_EQ(run(p, {board_NR_init_module,
                      {string_at(p, board->module_path("nosuch")), string_at(p, "")}}),
              -board_ENOENT);
    EXPECT_EQ(board->bug_count(), 0);
    board->exit_process(p, 0);
}

} // namespace
