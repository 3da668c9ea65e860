#ifndef TESTS_UNIT_MODULES_MODULE_FIXTURE_H
#define TESTS_UNIT_MODULES_MODULE_FIXTURE_H

// A freshly booted board with one process ("sh") that loads and unloads modules, and the kernel
// log since the test began.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "emu/api/boot.h"
#include "emu/api/log.h"
#include "emu/api/modules.h"
#include "emu/api/process.h"

namespace modules_test
{

// Board errno values the loader returns.
namespace board
{
inline constexpr long enoent = 2;
inline constexpr long eintr = 4;
inline constexpr long eio = 5;
inline constexpr long enoexec = 8;
inline constexpr long ewouldblock = 11;
inline constexpr long efault = 14;
inline constexpr long ebusy = 16;
inline constexpr long eexist = 17;
inline constexpr long einval = 22;
inline constexpr long enospc = 28;
} // namespace board

inline constexpr unsigned int rmmod_flags = emu::module_flag_nonblock | emu::module_flag_excl;

class ModuleTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        emu::boot();
        sh = emu::spawn("sh");
        mark = emu::log_mark();
    }

    void TearDown() override
    {
        EXPECT_THAT(emu::take_bug_reports(), ::testing::IsEmpty());
        emu::shutdown();
    }

    long insmod(const std::string &name, const std::string &params = "")
    {
        return insmod_in(sh, name, params);
    }
    static long insmod_in(emu::Pid pid, const std::string &name, const std::string &params = "")
    {
        return insmod_path(emu::module_path(name), params, pid);
    }
    long insmod_path(const std::string &path, const std::string &params = "")
    {
        return insmod_path(path, params, sh);
    }
    static long insmod_path(const std::string &path, const std::string &params, emu::Pid pid)
    {
        return emu::run(pid, [&] { return emu::sys_init_module(path.c_str(), params.c_str()); })
            .value;
    }
    static emu::Job start_insmod(emu::Pid pid, const std::string &name,
                                 const std::string &params = "")
    {
        return emu::start(pid, [name, params] {
            return emu::sys_init_module(emu::module_path(name).c_str(), params.c_str());
        });
    }

    long rmmod(const std::string &name, unsigned int flags = rmmod_flags)
    {
        return emu::run(sh, [&] { return emu::sys_delete_module(name.c_str(), flags); }).value;
    }

    static std::optional<emu::LoadedModule> lsmod(const std::string &name)
    {
        for (emu::LoadedModule &m : emu::loaded_modules())
            if (m.name == name)
                return m;
        return std::nullopt;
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

} // namespace modules_test

#endif
