// On a board without the emulated board's capability, what needs it is refused with one line
// that names what is missing, and everything else runs as before.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "board/emulated_board.h"
#include "language/script_error.h"
#include "session.h"
#include "terminal/output.h"

namespace tolmsh
{
namespace
{

// The emulated board with its emulation hidden: a board as a real kernel is, to the console.
class WithoutEmulation : public Board
{
  public:
    Emulation *emulated() override { return nullptr; }

    Pid spawn(const std::string &name, Pid parent) override { return b->spawn(name, parent); }
    int exit_process(Pid pid, int status) override { return b->exit_process(pid, status); }
    int kill(Pid pid, int sig) override { return b->kill(pid, sig); }
    int exec_program(Pid pid, const std::vector<std::string> &argv) override
    {
        return b->exec_program(pid, argv);
    }
    int set_signal_action(Pid pid, int sig, Disposition d) override
    {
        return b->set_signal_action(pid, sig, d);
    }
    std::vector<int> take_caught_signals(Pid pid) override { return b->take_caught_signals(pid); }
    std::optional<Outcome> termination(Pid pid) override { return b->termination(pid); }
    std::vector<ProcessInfo> processes() override { return b->processes(); }
    void start(Pid pid, const Syscall &call) override { b->start(pid, call); }
    void start(Pid pid, std::shared_ptr<UserProgram> program) override
    {
        // The program reads the board it was given: this one.
        b->start(pid, std::make_shared<Through>(*this, std::move(program)));
    }
    void settle() override { b->settle(); }
    std::optional<Outcome> take_end(Pid pid) override { return b->take_end(pid); }
    long map(Pid pid, UserAddr addr, std::size_t len, unsigned prot, unsigned flags) override
    {
        return b->map(pid, addr, len, prot, flags);
    }
    int unmap(Pid pid, UserAddr addr, std::size_t len) override { return b->unmap(pid, addr, len); }
    int protect(Pid pid, UserAddr addr, std::size_t len, unsigned prot) override
    {
        return b->protect(pid, addr, len, prot);
    }
    long poke(Pid pid, UserAddr addr, const void *src, std::size_t len) override
    {
        return b->poke(pid, addr, src, len);
    }
    long peek(Pid pid, UserAddr addr, void *dst, std::size_t len) override
    {
        return b->peek(pid, addr, dst, len);
    }
    long stat(const std::string &path, NodeInfo &info) override { return b->stat(path, info); }
    long list_dir(const std::string &path, std::vector<NodeInfo> &entries) override
    {
        return b->list_dir(path, entries);
    }
    std::vector<OpenFileInfo> open_files(Pid pid) override { return b->open_files(pid); }
    std::string char_device_name(unsigned int major, unsigned int minor) override
    {
        return b->char_device_name(major, minor);
    }
    ClockTime wall_clock() override { return b->wall_clock(); }
    std::string module_path(const std::string &name) override { return b->module_path(name); }
    std::vector<LoadedModule> loaded_modules() override { return b->loaded_modules(); }
    std::string proc_modules() override { return b->proc_modules(); }
    std::uint64_t log_mark() override { return b->log_mark(); }
    std::vector<LogLine> log_since(std::uint64_t mark) override { return b->log_since(mark); }
    std::optional<LogLine> log_open() override { return b->log_open(); }
    std::string log_buffer() override { return b->log_buffer(); }
    void log_clear() override { b->log_clear(); }
    long bug_count() override { return b->bug_count(); }
    std::vector<std::string> take_bug_reports() override { return b->take_bug_reports(); }
    std::vector<ConsoleText> take_console_output() override { return b->take_console_output(); }
    std::optional<CpuStuck> cpu_stuck() override { return b->cpu_stuck(); }
    unsigned long softlockup_thresh() override { return b->softlockup_thresh(); }
    void set_softlockup_thresh(unsigned long s) override { b->set_softlockup_thresh(s); }
    void power_off() override { b->power_off(); }

  private:
    class Through : public UserProgram
    {
      public:
        Through(Board &board, std::shared_ptr<UserProgram> program)
            : board_(board), program_(std::move(program))
        {
        }
        bool next(Board &, std::optional<long> previous, Syscall &call) override
        {
            return program_->next(board_, previous, call);
        }
        long result() const override { return program_->result(); }

      private:
        Board &board_;
        std::shared_ptr<UserProgram> program_;
    };

    std::unique_ptr<Board> b = make_emulated_board();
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
