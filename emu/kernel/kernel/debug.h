#ifndef EMU_KERNEL_DEBUG_H
#define EMU_KERNEL_DEBUG_H

// The kernel's debug checks: reports of bugs to the log (each one counted, so that the run that
// caused it fails), the atomic-sleep check, and panic.

#include <string>

namespace kernel
{

// Prints the headline at KERN_ERR and counts it as a bug report; further lines go through printk.
void report_bug(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Where a piece of code lies: "tolm.ko+0x1a4", or the host object it belongs to.
std::string code_location(const void *code);
// Reports a sleep, or a call that may sleep, in timer context, with interrupts disabled or with a
// spinlock held; what names the kernel routine, caller the code that called it.
void report_atomic_sleep(const char *what, const void *caller);
// might_sleep(): checks the calling context before a routine that may sleep.
void might_sleep_at(const char *what, const void *caller);
// The board cannot go on: prints "Kernel panic - not syncing: ..." and ends the program.
[[noreturn]] void panic(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace kernel

#endif
