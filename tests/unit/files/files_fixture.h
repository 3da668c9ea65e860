#ifndef TESTS_UNIT_FILES_FILES_FIXTURE_H
#define TESTS_UNIT_FILES_FILES_FIXTURE_H

// The board of BoardTest with a buffer in the user memory of each process, and helpers that run
// the file system calls in a process the way its user code would.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <emu/clock.h>
#include <emu/faults.h>
#include <emu/fs.h>
#include <emu/memory.h>
#include "board_fixture.h"

// The board's numbers: errno, open flags, poll bits, ioctl codes, signals, file modes.
#include "asm/errno.h"
#include "asm/fcntl.h"
#include "asm/ioctl.h"
#include "asm/poll.h"
#include "asm/signal.h"
#include "linux/stat.h"

namespace files_test
{

inline constexpr std::size_t buffer_size = 2 * emu::page_size;

class FilesTest : public board_test::BoardTest
{
  protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        map_buffer(sh);
    }

    // A process with a read-write buffer of buffer_size bytes.
    emu::Pid spawn(const std::string &name, emu::Pid parent = 0)
    {
        emu::Pid pid = emu::spawn(name, parent);
        map_buffer(pid);
        return pid;
    }

    void map_buffer(emu::Pid pid)
    {
        long addr = emu::map(pid, 0, buffer_size, emu::prot_read | emu::prot_write);
        EXPECT_GT(addr, 0);
        buffers[pid] = static_cast<emu::UserAddr>(addr);
    }

    emu::UserAddr buffer(emu::Pid pid) { return buffers.at(pid); }

    template <class F>
    static long in(emu::Pid pid, F code)
    {
        return emu::run(pid, code).value;
    }

    long open(const std::string &path, int flags) { return open_in(sh, path, flags); }
    static long open_in(emu::Pid pid, const std::string &path, int flags)
    {
        return in(pid, [&] { return emu::sys_open(path.c_str(), flags); });
    }

    long close(long fd, emu::Pid pid = 0)
    {
        return in(pid ? pid : sh, [&] { return emu::sys_close(static_cast<int>(fd)); });
    }

    // Reads into the process's buffer; what was read is in *text.
    long read(long fd, std::uint32_t count, std::string *text = nullptr, emu::Pid pid = 0)
    {
        pid = pid ? pid : sh;
        const emu::UserAddr buf = buffer(pid);
        long n = in(pid, [&] { return emu::sys_read(static_cast<int>(fd), buf, count); });
        if (text)
            *text = n > 0 ? peek(pid, buf, static_cast<std::size_t>(n)) : "";
        return n;
    }

    long write(long fd, const std::string &text, emu::Pid pid = 0)
    {
        pid = pid ? pid : sh;
        const emu::UserAddr buf = buffer(pid);
        EXPECT_EQ(emu::poke(pid, buf, text.data(), text.size()), static_cast<long>(text.size()));
        return in(pid, [&] {
            return emu::sys_write(static_cast<int>(fd), buf,
                                  static_cast<std::uint32_t>(text.size()));
        });
    }

    long ioctl(long fd, std::uint32_t cmd, std::uint32_t arg = 0, emu::Pid pid = 0)
    {
        return in(pid ? pid : sh, [&] { return emu::sys_ioctl(static_cast<int>(fd), cmd, arg); });
    }

    // The whole text of a file, read in 64-byte steps; a failure fails the test.
    std::string cat(const std::string &path)
    {
        long fd = open(path, O_RDONLY);
        EXPECT_GE(fd, 0) << path;
        std::string all, part;
        long n;
        while ((n = read(fd, 64, &part)) > 0)
            all += part;
        EXPECT_EQ(n, 0) << path;
        EXPECT_EQ(close(fd), 0);
        return all;
    }

    // Writes text to the file in one call: write's result (or open's error).
    long echo(const std::string &path, const std::string &text)
    {
        long fd = open(path, O_WRONLY);
        if (fd < 0)
            return fd;
        long n = write(fd, text);
        EXPECT_EQ(close(fd), 0);
        return n;
    }

    // The major /proc/devices shows for the name, or -1.
    int major_of(const std::string &name)
    {
        std::string devices = cat("/proc/devices");
        std::size_t at = 0;
        while ((at = devices.find('\n', at)) != std::string::npos) {
            at++;
            int major = 0;
            char found[64] = {};
            if (std::sscanf(devices.c_str() + at, "%d %63s", &major, found) == 2 && name == found)
                return major;
        }
        return -1;
    }

    long mknod(const std::string &path, unsigned int mode, unsigned int major, unsigned int minor)
    {
        return in(sh,
                  [&] { return emu::sys_mknod(path.c_str(), mode, emu::make_dev(major, minor)); });
    }

    // A character node for the device of that name, at /dev/NAME<minor>.
    std::string node_for(const std::string &name, unsigned int minor)
    {
        std::string path = "/dev/" + name + std::to_string(minor);
        EXPECT_EQ(mknod(path, S_IFCHR | 0600, static_cast<unsigned int>(major_of(name)), minor), 0);
        return path;
    }

    static std::string peek(emu::Pid pid, emu::UserAddr addr, std::size_t len)
    {
        std::string text(len, '\0');
        EXPECT_EQ(emu::peek(pid, addr, text.data(), len), static_cast<long>(len));
        return text;
    }

    std::map<emu::Pid, emu::UserAddr> buffers;
};

// vfs_probe loaded, with a node for each of its minors. Minor 0: the registered table (open only);
// 1: every operation; 2: an open that installs the full table and fails; 3: unlocked_ioctl and
// release.
class ProbeNodesTest : public FilesTest
{
  protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        ASSERT_EQ(insmod("vfs_probe"), 0);
        for (unsigned int minor = 0; minor < 4; minor++)
            paths.push_back(node_for("vfs_probe", minor));
    }

    std::vector<std::string> paths; // by minor
};

} // namespace files_test

#endif
