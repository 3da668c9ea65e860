// On a board without the emulated board's capability, what needs it is refused with one line
// that names what is missing, and everything else runs as before.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "board/emulated_board.h"
#include "board/forwarding_board.h"
#include "language/script_error.h"
#include "session.h"
#include "terminal/output.h"

namespace tolmsh
{
namespace
{

// The emulated board with its emulation hidden: a board as a real kernel is, to the console.
class WithoutEmulation : public ForwardingBoard
{
  public:
    WithoutEmulation() : ForwardingBoard(make_emulated_board()) {}
    Emulation *emulated() override { return nullptr; }
};

class EmulatedOnlyTest : public ::testing::Test
{
  protected:
    Output output;
    Session session{output, std::make_unique<WithoutEmulation>()};

    // What the line printed, or its error.
    std::string run(const std::string &line)
    {
        output.begin_capture();
        try {
            session.run_line(line);
        } catch (const ScriptError &e) {
            output.end_capture();
            return std::string("error: ") + e.what();
        }
        return output.end_capture();
    }
};

TEST_F(EmulatedOnlyTest, WhatOnlyTheEmulatedBoardHasIsRefusedNamingWhatIsMissing)
{
    const std::pair<const char *, const char *> cases[] = {
        {"tick", "tick: needs the emulated board (the real kernel has no virtual time)"},
        {"tick 5 6", "tick: needs the emulated board (the real kernel has no virtual time)"},
        {"sleep 1", "sleep: needs the emulated board (the real kernel has no virtual time)"},
        {"date -s @0", "date -s: needs the emulated board (the real kernel has no virtual time)"},
        {"clock", "clock: needs the emulated board (the real kernel has no virtual time)"},
        {"timers", "timers: needs the emulated board (the real kernel has no virtual time)"},
        {"fail kmalloc", "fail: needs the emulated board (the real kernel has no injected faults)"},
        {"fail off", "fail: needs the emulated board (the real kernel has no injected faults)"},
        {"faults", "faults: needs the emulated board (the real kernel has no user faults for the "
                   "console to resolve)"},
        {"resolve", "resolve: needs the emulated board (the real kernel has no user faults for the "
                    "console to resolve)"},
        {"read 0 4 buf=fault", "buf=fault: needs the emulated board (the real kernel has no user "
                               "faults for the console to resolve)"},
    };
    for (const auto &[line, error] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(run(line), std::string("error: ") + error);
    }
}

TEST_F(EmulatedOnlyTest, EverythingElseRunsThroughTheContractAlone)
{
    EXPECT_EQ(run("date"), "Thu Jan  1 00:00:00 UTC 1970\n");
    EXPECT_EQ(run("mkdir -p /d/e"), "");
    EXPECT_EQ(run("ls /d"), "e\n");
    EXPECT_EQ(run("echo -n hi > /d/f"), "");
    EXPECT_EQ(run("cat /d/f"), "hi");
    EXPECT_EQ(run("proc p"), "");
    EXPECT_EQ(run("p: open /dev/console O_RDWR"), "[p] open(\"/dev/console\", O_RDWR) = 3\n");
    EXPECT_EQ(run("modprobe tolm"), "");
    EXPECT_NE(run("lsmod").find("\ntolm "), std::string::npos);
    EXPECT_EQ(run("modprobe -r tolm"), "");
    EXPECT_EQ(run("lsmod"), "Module                  Size  Used by\n");
}

} // namespace
} // namespace tolmsh
