#ifndef TESTS_UNIT_MODULES_MODULE_FIXTURE_H
#define TESTS_UNIT_MODULES_MODULE_FIXTURE_H

// The loader's tests on the board of BoardTest: loads from any file, from any process and in the
// background, the board's errno values, and the loaded modules as lsmod lists them.

#include <optional>
#include <string>

#include "board_fixture.h"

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

using board_test::rmmod_flags;

class ModuleTest : public board_test::BoardTest
{
  protected:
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

    static std::optional<emu::LoadedModule> lsmod(const std::string &name)
    {
        for (emu::LoadedModule &m : emu::loaded_modules())
            if (m.name == name)
                return m;
        return std::nullopt;
    }
};

} // namespace modules_test

#endif
