#ifndef TOLMSH_BOARD_FORWARDING_BOARD_H
#define TOLMSH_BOARD_FORWARDING_BOARD_H

// A board that hands every operation on to another board, for a board that changes a few of them
// (a board lent to one script of a batch, a board seen with a capability hidden): it derives from
// this and overrides only those. One line per operation of the contract, in its order. A program
// it starts reads this board, not the one behind it, so that the overrides hold for it too.

#include <memory>
#include <utility>

#include "board/board.h"

namespace tolmsh
{

class ForwardingBoard : public Board
{
  public:
    explicit ForwardingBoard(Board &to) : to_(to) {}
    // Forwards to a board of its own.
    explicit ForwardingBoard(std::unique_ptr<Board> owned) : owned_(std::move(owned)), to_(*owned_)
    {
    }

    Emulation *emulated() override { return to_.emulated(); }

    Pid spawn(const std::string &name, Pid parent = 0) override { return to_.spawn(name, parent); }
    int exit_process(Pid pid, int status) override { return to_.exit_process(pid, status); }
    int kill(Pid pid, int sig) override { return to_.kill(pid, sig); }
    int set_signal_action(Pid pid, int sig, Disposition d) override
    {
        return to_.set_signal_action(pid, sig, d);
    }
    std::vector<int> take_caught_signals(Pid pid) override { return to_.take_caught_signals(pid); }
    std::optional<Outcome> termination(Pid pid) override { return to_.termination(pid); }
    std::vector<ProcessInfo> processes() override { return to_.processes(); }
    int exec_program(Pid pid, const std::vector<std::string> &argv) override
    {
        return to_.exec_program(pid, argv);
    }

    void start(Pid pid, const Syscall &call) override { to_.start(pid, call); }
    void start(Pid pid, std::shared_ptr<UserProgram> program) override
    {
        to_.start(pid, std::make_shared<ReadingThis>(*this, std::move(program)));
    }
    void settle() override { to_.settle(); }
    std::optional<Outcome> take_end(Pid pid) override { return to_.take_end(pid); }

    long map(Pid pid, UserAddr addr, std::size_t len, unsigned prot, unsigned flags = 0) override
    {
        return to_.map(pid, addr, len, prot, flags);
    }
    int unmap(Pid pid, UserAddr addr, std::size_t len) override
    {
        return to_.unmap(pid, addr, len);
    }
    int protect(Pid pid, UserAddr addr, std::size_t len, unsigned prot) override
    {
        return to_.protect(pid, addr, len, prot);
    }
    long poke(Pid pid, UserAddr addr, const void *src, std::size_t len) override
    {
        return to_.poke(pid, addr, src, len);
    }
    long peek(Pid pid, UserAddr addr, void *dst, std::size_t len) override
    {
        return to_.peek(pid, addr, dst, len);
    }
    ByteOrder byte_order() override { return to_.byte_order(); }

    long stat(const std::string &path, NodeInfo &info) override { return to_.stat(path, info); }
    long list_dir(const std::string &path, std::vector<NodeInfo> &entries) override
    {
        return to_.list_dir(path, entries);
    }
    std::vector<OpenFileInfo> open_files(Pid pid) override { return to_.open_files(pid); }
    std::string char_device_name(unsigned int major, unsigned int minor) override
    {
        return to_.char_device_name(major, minor);
    }
    ClockTime wall_clock() override { return to_.wall_clock(); }

    std::string module_path(const std::string &name) override { return to_.module_path(name); }
    std::vector<LoadedModule> loaded_modules() override { return to_.loaded_modules(); }
    std::string proc_modules() override { return to_.proc_modules(); }

    std::uint64_t log_mark() override { return to_.log_mark(); }
    std::vector<LogLine> log_since(std::uint64_t mark) override { return to_.log_since(mark); }
    std::optional<LogLine> log_open() override { return to_.log_open(); }
    std::string log_buffer() override { return to_.log_buffer(); }
    void log_clear() override { to_.log_clear(); }
    long bug_count() override { return to_.bug_count(); }
    std::vector<std::string> take_bug_reports() override { return to_.take_bug_reports(); }
    std::vector<ConsoleText> take_console_output() override { return to_.take_console_output(); }

    std::optional<CpuStuck> cpu_stuck() override { return to_.cpu_stuck(); }
    unsigned long softlockup_thresh() override { return to_.softlockup_thresh(); }
    void set_softlockup_thresh(unsigned long s) override { to_.set_softlockup_thresh(s); }

    void power_off() override { to_.power_off(); }

  protected:
    // The board the operations go to.
    Board &to() { return to_; }

  private:
    // A program as the board behind runs it, reading this board between its calls.
    class ReadingThis : public UserProgram
    {
      public:
        ReadingThis(Board &board, std::shared_ptr<UserProgram> program)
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

    std::unique_ptr<Board> owned_;
    Board &to_;
};

} // namespace tolmsh

#endif
