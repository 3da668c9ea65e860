#ifndef TOLMSH_BATCH_BATCH_BOARD_H
#define TOLMSH_BATCH_BATCH_BOARD_H

// One booted board lent to each script of a batch in turn. The session of a script drives it as
// its own; its power_off puts the board back as it booted instead (every process killed, every
// module unloaded, its log lines there for the session's last report), and what the session
// could not put back is kept for the batch to read. Once the board is gone (BoardError), the
// operations the session's teardown makes give up quietly: each operation that asks the board
// is guarded so, and what asks it nothing (its emulation, byte order, module paths) is forwarded
// as it is.

#include <string>
#include <vector>

#include "board/forwarding_board.h"

namespace tolmsh
{

class BatchBoard : public ForwardingBoard
{
  public:
    explicit BatchBoard(Board &board) : ForwardingBoard(board) {}

    // What the put-back left: processes that would not end, modules that stayed.
    const std::vector<std::string> &left() const { return left_; }
    bool gone() const { return gone_; }

    Pid spawn(const std::string &name, Pid parent = 0) override;
    int exit_process(Pid pid, int status) override;
    int kill(Pid pid, int sig) override;
    int set_signal_action(Pid pid, int sig, Disposition disposition) override;
    std::vector<int> take_caught_signals(Pid pid) override;
    std::optional<Outcome> termination(Pid pid) override;
    std::vector<ProcessInfo> processes() override;

    void start(Pid pid, const Syscall &call) override;
    void start(Pid pid, std::shared_ptr<UserProgram> program) override;
    int exec_program(Pid pid, const std::vector<std::string> &argv) override;
    void settle() override;
    std::optional<Outcome> take_end(Pid pid) override;

    long map(Pid pid, UserAddr addr, std::size_t len, unsigned prot, unsigned flags = 0) override;
    int unmap(Pid pid, UserAddr addr, std::size_t len) override;
    int protect(Pid pid, UserAddr addr, std::size_t len, unsigned prot) override;
    long poke(Pid pid, UserAddr addr, const void *src, std::size_t len) override;
    long peek(Pid pid, UserAddr addr, void *dst, std::size_t len) override;

    long stat(const std::string &path, NodeInfo &info) override;
    long list_dir(const std::string &path, std::vector<NodeInfo> &entries) override;
    std::vector<OpenFileInfo> open_files(Pid pid) override;
    std::string char_device_name(unsigned int major, unsigned int minor) override;
    ClockTime wall_clock() override;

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

    // Puts the board back: the board itself stays on.
    void power_off() override;

  private:
    // Runs f on the board; once the board is gone, gives fallback instead of asking it.
    template <typename F, typename R>
    R guard(F f, R fallback);
    template <typename F>
    void guard(F f);

    std::vector<std::string> left_;
    bool gone_ = false;
    bool put_back_ = false;
};

} // namespace tolmsh

#endif
