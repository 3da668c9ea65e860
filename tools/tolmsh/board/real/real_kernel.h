#pragma once

// The board's real Linux 2.6.32 under qemu-system-mips (Malta): booted with an initramfs that
// holds the board agent as /init and the board's modules, its first serial port the kernel's
// console (kept in a log), its second the agent's line.

#include <chrono>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "agent_client.h"

namespace tolmsh::real
{

struct KernelOptions {
    std::string kit;                       // the board kit: its vmlinux boots
    std::string agent;                     // the agent program, the initramfs's /init
    std::vector<std::string> module_dirs;  // their .ko files go in the initramfs
    std::vector<std::string> program_dirs; // their programs go in the board's /bin
    std::string qemu = "qemu-system-mips";
    std::chrono::milliseconds boot_timeout = std::chrono::seconds(60);
};

class RealKernel
{
  public:
    // Boots the board and checks the agent's version; BoardError when qemu or the kit is
    // missing, or the board does not answer in time.
    explicit RealKernel(const KernelOptions &options);
    ~RealKernel();
    RealKernel(const RealKernel &) = delete;
    RealKernel &operator=(const RealKernel &) = delete;

    AgentClient &agent() { return *agent_; }
    const AgentHello &hello() const { return hello_; }
    // What the kernel's console has printed so far.
    std::string console() const;
    // Asks the agent to power the board off and waits for qemu to end (stops it if it will not).
    void power_off();

  private:
    void start_qemu(const KernelOptions &options, const std::string &initrd_size);
    void stop_qemu();
    std::string dir_;
    pid_t qemu_ = -1;
    std::unique_ptr<AgentClient> agent_;
    AgentHello hello_{};
};

} // namespace tolmsh::real
