#ifndef TESTS_UNIT_BOARD_FIXTURE_H
#define TESTS_UNIT_BOARD_FIXTURE_H

// The boot fixture of every suite: a freshly booted board per test, shut down after it. A kernel
// bug report the test did not take fails it (bug_report_check.cpp, in every suite). BoardTest adds
// a process "sh" that loads and unloads modules, and the kernel log since the test began.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <emu/boot.h>
#include <emu/log.h>
#include <emu/modules.h>
#include <emu/process.h>

namespace board_test
{

inline constexpr unsigned int rmmod_flags = emu::module_flag_nonblock | emu::module_flag_excl;

class BootedBoard : public ::testing::Test
{
  protected:
    void SetUp() override { emu::boot(); }
    void TearDown() override { emu::shutdown(); }
};

class BoardTest : public BootedBoard
{
  protected:
    void SetUp() override
    {
        BootedBoard::SetUp();
        sh = emu::spawn("sh");
        mark = emu::log_mark();
    }

    // Loads one of the build's modules from the process: init_module's result.
    long insmod(const std::string &name, const std::string &params = "")
    {
        return insmod_in(sh, name, params);
    }
    static long insmod_in(emu::Pid pid, const std::string &name, const std::string &params = "")
    {
        const std::string path = emu::module_path(name);
        return emu::run(pid, [&] { return emu::sys_init_module(path.c_str(), params.c_str()); })
            .value;
    }

    long rmmod(const std::string &name, unsigned int flags = rmmod_flags)
    {
        return emu::run(sh, [&] { return emu::sys_delete_module(name.c_str(), flags); }).value;
    }

    // Texts of the log lines since the test began (or the last call of this).
    std::vector<std::string> new_log()
    {
        std::vector<std::string> texts;
        for (const emu::LogLine &line : emu::log_since(mark))
            texts.push_back(line.text);
        mark = emu::log_mark();
        return texts;
    }

    emu::Pid sh = 0;
    std::uint64_t mark = 0;
};

} // namespace board_test

#endif
