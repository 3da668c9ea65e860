#ifndef TOLM_TESTS_FIFO_FIXTURE_H
#define TOLM_TESTS_FIFO_FIXTURE_H

// The frame FIFO and the trace facility it reports through, linked into this test from their own
// sources compiled as module code and declared by their own headers, which include no kernel
// header.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <emu/boot.h>
#include <emu/log.h>
#include "kernel/cpu.h"
#include "mrfifo.h"
#include "board_fixture.h"
#include "trace.h"

namespace fifo_test
{

// What an assertion report of the FIFO's source looks like among the events.
inline const std::string report = "assert";

// A block as the kernel heap hands it out: aligned for the header's words.
template <std::size_t N>
struct alignas(8) Block {
    unsigned char bytes[N];

    Block() { std::memset(bytes, 0xAA, N); }
    void *data() { return bytes; }
    mf_fifo *fifo() { return reinterpret_cast<mf_fifo *>(bytes); }
};

// The bytes of the serial-th frame written in a test: distinct per frame and per position.
inline std::vector<unsigned char> frame_bytes(int serial, int length)
{
    std::vector<unsigned char> bytes(length > 0 ? length : 0);
    for (std::size_t j = 0; j < bytes.size(); j++)
        bytes[j] = static_cast<unsigned char>(serial * 31 + j * 7 + 1);
    return bytes;
}

// The board of BootedBoard with the assertion reports and the CRIT traces enabled, the flood limit
// untouched and the log empty.
class FifoTest : public board_test::BootedBoard
{
  protected:
    void SetUp() override
    {
        BootedBoard::SetUp();
        debug_level = TRACE_CRIT | TRACE_ASSERT;
        nPreventFlood = 0;
        mark_ = emu::log_mark();
    }

    // Runs FIFO code on the CPU, as the driver would (here as an interrupt of the CPU). The flood
    // limit starts over, so that every report of the call is printed.
    template <class F>
    static auto in_kernel(F &&fn)
    {
        nPreventFlood = 0;
        return kernel::with_cpu([&] { return fn(); });
    }

    // Names a FIFO in the events: its address, as "%p" prints it, becomes the name.
    void name(const void *fifo, const std::string &as) { names_.emplace_back(pointer(fifo), as); }

    // The log since the last call, as the FIFO's output reads: "assert" for each assertion report
    // (of the FIFO's own source) and each trace line's text. A trace without its line end is ended
    // first (a level-0 line always prints), so that it is taken once, now.
    std::vector<std::string> events()
    {
        std::vector<std::string> found;
        in_kernel([] { trace_print(0, "\n"); });
        for (const emu::LogLine &line : emu::log_since(mark_))
            add_event(found, line.text);
        mark_ = emu::log_mark();
        return found;
    }

    static std::string pointer(const void *p)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%0*lx", static_cast<int>(2 * sizeof(void *)),
                      static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)));
        return text;
    }

  private:
    void add_event(std::vector<std::string> &found, std::string text) const
    {
        static const std::string lead = "\x1b[0;35mAssertion \x1b[0m\x1b[1;33m@ ";
        static const std::string colour_reset = "\x1b[0m";
        if (text.empty() || text == colour_reset)
            return;
        if (text.rfind(lead, 0) == 0) {
            EXPECT_EQ(text.substr(lead.size(), text.find(':') - lead.size()), "mrfifo.cpp");
            found.push_back(report);
            return;
        }
        for (const auto &[address, as] : names_)
            for (std::size_t at = text.find(address); at != std::string::npos;
                 at = text.find(address))
                text.replace(at, address.size(), as);
        found.push_back(text);
    }

    std::uint64_t mark_ = 0;
    std::vector<std::pair<std::string, std::string>> names_;
};

} // namespace fifo_test

#endif
