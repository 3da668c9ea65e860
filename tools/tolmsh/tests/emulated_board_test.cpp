// The emulated board held to the board contract where it does more than pass a call on: calls by
// number with their strings read from user memory, programs of calls, calls that block, and the
// signals handlers catch.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/board_numbers.h"
#include "board/emulated_board.h"

namespace tolmsh
{
namespace
{

class EmulatedBoardTest : public ::testing::Test
{
  protected:
    std::unique_ptr<Board> board = make_emulated_board();
    Pid pid = board->spawn("t");

    ~EmulatedBoardTest() override { board->power_off(); }

    // The call's result once the board settled; fails the test when it is still in the kernel.
    long call(int number, std::vector<std::uint32_t> args)
    {
        Syscall c;
        c.number = number;
        for (size_t i = 0; i < args.size(); i++)
            c.args[i] = args[i];
        board->start(pid, c);
        board->settle();
        std::optional<Outcome> end = board->take_end(pid);
        EXPECT_TRUE(end.has_value());
        return end ? end->value : 0;
    }

    // A page holding bytes at its start.
    UserAddr page_with(const std::string &bytes)
    {
        long addr = board->map(pid, 0, page_size, prot_read | prot_write);
        EXPECT_GT(addr, 0);
        EXPECT_EQ(board->poke(pid, static_cast<UserAddr>(addr), bytes.data(), bytes.size()),
                  static_cast<long>(bytes.size()));
        return static_cast<UserAddr>(addr);
    }
};

TEST_F(EmulatedBoardTest, PathsAreReadFromTheProcessMemoryAsTheKernelCopiesThem)
{
    // Bytes that end where an inaccessible page begins: the kernel can read up to there only.
    auto before_a_hole = [&](const std::string &bytes) {
        long two = board->map(pid, 0, 2 * page_size, prot_read | prot_write);
        EXPECT_GT(two, 0);
        const UserAddr hole = static_cast<UserAddr>(two) + page_size;
        EXPECT_EQ(board->protect(pid, hole, page_size, prot_none), 0);
        const UserAddr at = hole - static_cast<UserAddr>(bytes.size());
        EXPECT_EQ(board->poke(pid, at, bytes.data(), bytes.size()),
                  static_cast<long>(bytes.size()));
        return at;
    };

    const std::string too_long(page_size, 'a');
    long long_path = board->map(pid, 0, 2 * page_size, prot_read | prot_write);
    ASSERT_GT(long_path, 0);
    ASSERT_EQ(board->poke(pid, static_cast<UserAddr>(long_path), too_long.data(), too_long.size()),
              static_cast<long>(too_long.size()));

    struct Case {
        const char *name;
        UserAddr path;
        long result;
    };
    const Case cases[] = {
        {"a path ended in memory", page_with(std::string("/dev/console") + '\0'), 3},
        {"a path ended just before an inaccessible page",
         before_a_hole(std::string("/dev/console") + '\0'), 3},
        {"a path that runs into an inaccessible page", before_a_hole("/dev/con"), -board_EFAULT},
        {"no path at all", 0, -board_EFAULT},
        {"a kernel address", 0x80000000, -board_EFAULT},
        {"a path without its NUL in PATH_MAX bytes", static_cast<UserAddr>(long_path),
         -board_ENAMETOOLONG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        long fd = call(board_NR_open, {c.path, static_cast<std::uint32_t>(board_O_RDWR)});
        EXPECT_EQ(fd, c.result);
        if (fd >= 0) {
            EXPECT_EQ(call(board_NR_close, {static_cast<std::uint32_t>(fd)}), 0);
        }
    }
}

TEST_F(EmulatedBoardTest, ANumberTheBoardDoesNotServeIsENOSYS)
{
    EXPECT_EQ(call(4999, {}), -board_ENOSYS);
}

// Opens /proc/modules, reads it to the end in pieces, closes it: each call chosen from the result
// before, as a board command's code is.
class ReadAll : public UserProgram
{
  public:
    ReadAll(Pid pid, UserAddr path, UserAddr buffer) : pid_(pid), path_(path), buffer_(buffer) {}

    bool next(Board &board, std::optional<long> previous, Syscall &call) override
    {
        results.push_back(previous);
        if (!previous) {
            call = {board_NR_open, {path_, static_cast<std::uint32_t>(board_O_RDONLY)}};
            return true;
        }
        if (fd_ < 0) {
            fd_ = *previous;
        } else if (closing_) {
            return false;
        } else if (*previous > 0) {
            char piece[16];
            board.peek(pid_, buffer_, piece, static_cast<size_t>(*previous));
            text.append(piece, static_cast<size_t>(*previous));
        } else {
            closing_ = true;
            call = {board_NR_close, {static_cast<std::uint32_t>(fd_)}};
            return true;
        }
        call = {board_NR_read, {static_cast<std::uint32_t>(fd_), buffer_, 16}};
        return true;
    }

    std::vector<std::optional<long>> results;
    std::string text;

  private:
    Pid pid_;
    UserAddr path_, buffer_;
    long fd_ = -1;
    bool closing_ = false;
};

TEST_F(EmulatedBoardTest, AProgramMakesItsCallsInOrderOnTheResultsBefore)
{
    auto program = std::make_shared<ReadAll>(pid, page_with(std::string("/proc/modules") + '\0'),
                                             page_with(""));
    board->start(pid, program);
    board->settle();
    std::optional<Outcome> end = board->take_end(pid);
    ASSERT_TRUE(end.has_value());
    EXPECT_FALSE(board->take_end(pid).has_value()) << "an end is taken once";
    EXPECT_EQ(program->text, board->proc_modules());
    ASSERT_GE(program->results.size(), 3u);
    EXPECT_FALSE(program->results.front().has_value());
    EXPECT_EQ(program->results[1], 3) << "the open's descriptor";
    EXPECT_EQ(program->results.back(), 0) << "the close";
}

TEST_F(EmulatedBoardTest, ACallThatBlocksHasNoEndUntilASignalEndsIt)
{
    // poll with no descriptors and no time limit sleeps until a signal comes.
    ASSERT_EQ(board->set_signal_action(pid, board_SIGUSR1, Disposition::handler), 0);
    board->start(pid, Syscall{board_NR_poll, {0, 0, static_cast<std::uint32_t>(-1)}});
    board->settle();
    EXPECT_FALSE(board->take_end(pid).has_value());
    EXPECT_THROW(board->start(pid, Syscall{board_NR_close, {9}}), BoardError)
        << "one call at a time in a process";

    ASSERT_EQ(board->kill(pid, board_SIGUSR1), 0);
    board->settle();
    std::optional<Outcome> end = board->take_end(pid);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->value, -board_EINTR);
    EXPECT_EQ(board->take_caught_signals(pid), std::vector<int>{board_SIGUSR1});
    EXPECT_TRUE(board->take_caught_signals(pid).empty()) << "caught signals are taken once";
}

TEST_F(EmulatedBoardTest, ExitEndsTheProcessWithItsStatus)
{
    board->start(pid, Syscall{board_NR_exit, {7}});
    board->settle();
    std::optional<Outcome> end = board->take_end(pid);
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited);
    std::optional<Outcome> gone = board->termination(pid);
    ASSERT_TRUE(gone.has_value());
    EXPECT_EQ(gone->status, 7);
    EXPECT_THROW(board->start(pid, Syscall{board_NR_close, {0}}), BoardError);
}

} // namespace
} // namespace tolmsh
