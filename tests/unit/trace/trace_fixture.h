#ifndef TOLM_TESTS_TRACE_FIXTURE_H
#define TOLM_TESTS_TRACE_FIXTURE_H

// The driver's trace facility, linked into this test from its own sources compiled as module code
// and declared by its own header, which includes no kernel header.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <emu/boot.h>
#include <emu/clock.h>
#include <emu/log.h>
#include "kernel/cpu.h"
#include "board_fixture.h"
#include "trace.h"

namespace trace_test
{

inline constexpr unsigned int CRIT = TRACE_CRIT;
inline constexpr unsigned int ASSERT = TRACE_ASSERT;
inline constexpr unsigned int MEMDUMP = TRACE_MEMDUMP;
inline constexpr unsigned int SMALL = TRACE_SMALL;
inline constexpr unsigned int INFO = TRACE_INFO;
inline constexpr unsigned int FILE_IO = TRACE_FILE_IO;
inline constexpr unsigned int TTIMESTAMP = TRACE_TTIMESTAMP;

// The board of BootedBoard with the facility's state as a new load leaves it, the wall clock at a
// second that is not 0 (0 means "no start time yet" to the facility) and the log empty.
class TraceTest : public board_test::BootedBoard
{
  protected:
    void SetUp() override
    {
        BootedBoard::SetUp();
        emu::set_wall_clock(1000, 0);
        debug_level = 0;
        std::memset(szTraceBuff + 3, 0, sizeof(szTraceBuff) - 3);
        tStartTime = {0, 0};
        nPreventFlood = 0;
        std::memset(trace_name, 0, sizeof(trace_name));
        mark_ = emu::log_mark();
    }

    // Runs driver code on the CPU, as the kernel would (here as an interrupt of the CPU).
    template <class F>
    static void in_kernel(F &&fn)
    {
        kernel::with_cpu([&] { fn(); });
    }

    // The texts of the log lines completed since the test began.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> texts;
        for (const emu::LogLine &line : emu::log_since(mark_))
            texts.push_back(line.text);
        return texts;
    }

    std::vector<emu::LogLine> log() const { return emu::log_since(mark_); }

  private:
    std::uint64_t mark_ = 0;
};

} // namespace trace_test

#endif
