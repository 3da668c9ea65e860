#ifndef EMU_API_BOOT_H
#define EMU_API_BOOT_H

// Power for the emulated board.

namespace emu
{

// Boots a fresh kernel: clocks at their boot values, an empty log, no tasks, the file tree, no
// timers or injected faults. A board already running is shut down first.
void boot();
// Kills every process, stops every kernel thread and frees what the kernel holds. A task that
// cannot end (asleep uninterruptibly) is reported in the log as hung and left behind.
void shutdown();
bool booted();

} // namespace emu

#endif
