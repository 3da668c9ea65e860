/*
 * Brings the emulated board up and takes it down again, with board_up telling which state it is
 * in. Booting resets the clock, timers, memory and tasks before the subsystems start; shutting
 * down ends every process and kernel thread before the subsystems go.
 */
#include "emu/api/boot.h"
#include "emu/kernel/cpu.h"
#include "emu/kernel/files.h"
#include "emu/kernel/init_files.h"
#include "emu/kernel/kthread.h"
#include "emu/kernel/mem_devices.h"
#include "emu/kernel/mm.h"
#include "emu/kernel/module.h"
#include "emu/kernel/net/net.h"
#include "emu/kernel/printk.h"
#include "emu/kernel/process.h"
#include "emu/kernel/sched.h"
#include "emu/kernel/slab.h"
#include "emu/kernel/time.h"
#include "emu/kernel/timer.h"
#include "emu/kernel/tty_console.h"
#include "linux/kernel.h"

namespace
{

bool board_up = false;

} // namespace

namespace emu
{

void boot()
{
    // Booting a running board is a restart.
    if (board_up)
        shutdown();
    kernel::log_reset();
    kernel::with_cpu([] {
        kernel::time_reset();
        kernel::timers_reset();
    });
    kernel::slab_reset();
    kernel::tasks_reset();
    kernel::with_cpu([] {
        // The file tree comes first: the device set-up below looks up /dev to add its nodes.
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
    // Comes before the kill, so that no process stays stuck waiting on a user fault.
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
