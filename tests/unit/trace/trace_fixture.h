#ifndef TOLM_TESTS_TRACE_FIXTURE_H
#define TOLM_TESTS_TRACE_FIXTURE_H

// The driver's trace facility, linked into this test from its own source compiled as module code.
// Declared here as host code sees it: C++ linkage, u32 is unsigned int, s32 int; the variables'
// names are not mangled, so their host-side types need only match in layout.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "emu/api/boot.h"
#include "emu/api/clock.h"
#include "emu/api/log.h"
#include "emu/kernel/cpu.h"
#include "tests/unit/board_fixture.h"

struct trace_timeval {
    long tv_sec;
    long tv_usec;
};

extern unsigned int debug_level;
extern char szTraceBuff[512];
extern trace_timeval tStartTime;
extern int nPreventFlood;
extern char trace_name[32];

void trace_print(unsigned int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void TRACEMEM(const char *label, const void *data, int length);
int BytesToSz(const void *data, int length, char *text, int room);
void ASSERT_HANDLER(const char *file, int line);
void CORE_FILE_HANDLER(const char *file, int line);
unsigned int SET_DEBUG_LEVEL(unsigned int level);
unsigned int SET_DEBUG_LEVEL_STR(int count, const char *const names[]);
unsigned int GET_DEBUG_LEVEL();
char *SET_DEBUG_NAME(const char *name);

namespace trace_test
{

inline constexpr unsigned int CRIT = 0x1;
inline constexpr unsigned int ASSERT = 0x2;
inline constexpr unsigned int MEMDUMP = 0x4;
inline constexpr unsigned int SMALL = 0x10;
inline constexpr unsigned int INFO = 0x20;
inline constexpr unsigned int FILE_IO = 0x200;
inline constexpr unsigned int TTIMESTAMP = 0x800;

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
