#pragma once

// The board contract on the board's real kernel: each operation made of the agent's primitives.
// What only the emulated board can do it has not (emulated() is null).

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "real_kernel.h"

namespace tolmsh::real
{

class RealBoard : public Board
{
  public:
    explicit RealBoard(std::unique_ptr<RealKernel> kernel);
    ~RealBoard() override;

    Emulation *emulated() override { return nullptr; }

    Pid spawn(const std::string &name, Pid parent = 0) override;
    int exit_process(Pid pid, int status) override;
    int kill(Pid pid, int sig) override;
    int set_signal_action(Pid pid, int sig, Disposition disposition) override;
    std::vector<int> take_caught_signals(Pid pid) override;
    std::optional<Outcome> termination(Pid pid) override;
    std::vector<ProcessInfo> processes() override;
    int exec_program(Pid pid, const std::vector<std::string> &argv) override;

    void start(Pid pid, const Syscall &call) override;
    void start(Pid pid, std::shared_ptr<UserProgram> program) override;
    void settle() override;
    std::optional<Outcome> take_end(Pid pid) override;

    long map(Pid pid, UserAddr addr, std::size_t len, unsigned prot, unsigned flags = 0) override;
    int unmap(Pid pid, UserAddr addr, std::size_t len) override;
    int protect(Pid pid, UserAddr addr, std::size_t len, unsigned prot) override;
    long poke(Pid pid, UserAddr addr, const void *src, std::size_t len) override;
    long peek(Pid pid, UserAddr addr, void *dst, std::size_t len) override;
    ByteOrder byte_order() override { return ByteOrder::big; } // MIPS32, big-endian

    long stat(const std::string &path, NodeInfo &info) override;
    long list_dir(const std::string &path, std::vector<NodeInfo> &entries) override;
    std::vector<OpenFileInfo> open_files(Pid pid) override;
    std::string char_device_name(unsigned int major, unsigned int minor) override;
    ClockTime wall_clock() override;

    std::string module_path(const std::string &name) override;
    std::vector<LoadedModule> loaded_modules() override;
    std::string proc_modules() override;

    std::uint64_t log_mark() override;
    std::vector<LogLine> log_since(std::uint64_t mark) override;
    std::optional<LogLine> log_open() override;
    std::string log_buffer() override;
    void log_clear() override;
    long bug_count() override;
    std::vector<std::string> take_bug_reports() override;
    std::vector<ConsoleText> take_console_output() override;

    std::optional<CpuStuck> cpu_stuck() override;
    unsigned long softlockup_thresh() override;
    void set_softlockup_thresh(unsigned long seconds) override;

    void power_off() override;

  private:
    struct Process {
        std::string name;
        UserAddr slot = 0;
        UserAddr next_map = 0;  // where the next mapping of the board's choice goes in the slot
        bool in_code = false;   // a call or a program begun and not ended
        bool calling = false;   // the agent has a call of it out
        bool executing = false; // runs a program of the board's own (exec_program)
        std::shared_ptr<UserProgram> program;
        std::optional<Outcome> end;         // of the code begun last, not taken yet
        std::optional<Outcome> termination; // how the process ended
        std::deque<int> caught;
    };
    Process &live(Pid pid);
    int32_t make_call(Pid pid, const Syscall &call);
    // A call the board makes in the process for itself (mprotect, munmap, mmap), between the
    // process's own calls: its result.
    long call_now(Pid pid, int nr, std::array<uint32_t, 7> args);
    // The NUL-ended strings at the addresses in the process ("" where it cannot be read).
    void strings_at(Pid pid, std::vector<UserAddr> addresses, std::vector<std::string *> out);
    // A call that returned in a program's process: the program's next call, or its end.
    void go_on(Pid pid, long result);
    // What the agent's settle told; true when a program made its next call.
    bool take(const Settled &s);
    void read_log();
    // What a deferred request could not do, as the error of the operation that sent it.
    void check_deferred();
    // The log's text that came in: its whole lines, the rest kept open.
    void take_log(const std::string &text);

    std::unique_ptr<RealKernel> kernel_;
    AgentClient &agent_;
    std::map<Pid, Process> processes_;
    std::vector<LogLine> lines_;
    std::optional<LogLine> open_line_;
    uint64_t log_read_at_ = UINT64_MAX; // the agent's count of steps at the last read
    uint64_t settled_at_ = UINT64_MAX;  // and at the end of the last settle
    std::string deferred_error_;
    std::string buffer_at_power_off_;
    std::uint64_t next_seq_ = 0;
    long bugs_ = 0;
    std::vector<std::string> bug_reports_;
    size_t console_taken_ = 0;
    std::vector<ConsoleText> program_output_; // what the programs wrote, not taken yet
    bool powered_off_ = false;
};

// The real kernel's board for `tolmsh --kernel real[=KIT]`: the kit given, or the board kit
// beside the repository; the agent and the modules from the board target's build (or
// TOLM_BOARD_AGENT, TOLM_BOARD_MODULES: directories separated by ':'). Null with why in error
// when it cannot boot.
std::unique_ptr<Board> make_real_board(const std::string &kit, std::string &error);

} // namespace tolmsh::real
