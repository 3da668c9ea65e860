#ifndef TESTS_UNIT_CORE_KERNEL_TEST_H
#define TESTS_UNIT_CORE_KERNEL_TEST_H

// The board of BootedBoard, and kernel code run as a system call of a process.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <emu/boot.h>
#include <emu/log.h>
#include <emu/process.h>
#include "kernel/syscall.h"
#include "board_fixture.h"

class KernelTest : public board_test::BootedBoard
{
  protected:
    // Runs body in the kernel as a system call of pid and waits for the result.
    template <class F>
    static emu::Outcome syscall_in(emu::Pid pid, F body)
    {
        return emu::run(pid, [body]() mutable { return kernel::syscall(body); });
    }

    template <class F>
    static emu::Job start_syscall(emu::Pid pid, F body)
    {
        return emu::start(pid, [body]() mutable { return kernel::syscall(body); });
    }

    // The state letter of a process as emu::processes() shows it.
    static char state_of(emu::Pid pid)
    {
        for (const emu::ProcessInfo &p : emu::processes())
            if (p.pid == pid)
                return p.state;
        return '?';
    }

    // The reports the test expected, taken so that the check at the end does not fail it.
    static std::vector<std::string> bug_reports() { return emu::take_bug_reports(); }
};

#endif
