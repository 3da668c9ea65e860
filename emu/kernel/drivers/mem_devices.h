#ifndef EMU_KERNEL_MEM_DEVICES_H
#define EMU_KERNEL_MEM_DEVICES_H

// The memory devices of major 1 ("mem"): only /dev/null (minor 3) exists on the board; the other
// minors open with -ENXIO.

namespace kernel
{

constexpr unsigned int mem_major = 1;
constexpr unsigned int null_minor = 3;

// At boot, after the file tree: registers major 1 and makes /dev/null (crw-rw-rw-).
void mem_devices_init();

} // namespace kernel

#endif
