#include <emu/boot.h>

#include <stdexcept>

#include "kernel/cpu.h"
#include "fs/lifecycle.h"
#include "fs/init_console.h"
#include "kernel/kthread.h"
#include "drivers/mem_devices.h"
#include "mm/address_space.h"
#include "module/module_record.h"
#include "net/net.h"
#include "kernel/printk.h"
#include "kernel/process.h"
#include "kernel/sched.h"
#include "kernel/softlockup.h"
#include "mm/slab.h"
#include "kernel/time.h"
#include "kernel/timer.h"
#include "drivers/tty_console.h"
#include "linux/kernel.h"

namespace
{

bool board_up = false;

} // namespace

namespace emu
{

void boot()
{
    if (kernel::cpu_stuck())
        throw std::runtime_error("the board's CPU is stuck in kernel code: it cannot boot again");
    if (board_up)
        shutdown();
    kernel::softlockup_start();
    kernel::log_reset();
    kernel::with_cpu([] {
        kernel::time_reset();
        kernel::timers_reset();
    });
    kernel::slab_reset();
    kernel::tasks_reset();
    kernel::with_cpu([] {
        kernel::vfs_init();
        kernel::net_boot();
        kernel::mem_devices_init();
        kernel::tty_console_init();
        kernel::init_files_open();
        kernel::modules_boot();
    });
    board_up = true;
}

void shutdown()
{
    if (!board_up)
        return;
    // Code stuck on the CPU keeps it: nothing can take the board down, which is left as it is.
    if (kernel::cpu_stuck()) {
        board_up = false;
        return;
    }
    kernel::with_cpu([] { kernel::fail_all_user_faults(); });
    kernel::processes_kill_all();
    kernel::kthreads_stop_all();
    kernel::settle();
    kernel::processes_reap();
    kernel::kthreads_reap();
    kernel::with_cpu([] {
        kernel::timers_reset();
        kernel::net_shutdown();
        kernel::modules_shutdown();
        kernel::init_files_close();
        kernel::vfs_exit();
    });
    kernel::tasks_reset();
    board_up = false;
}

bool booted()
{
    return board_up;
}

} // namespace emu
