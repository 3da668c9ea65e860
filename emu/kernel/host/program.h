#ifndef EMU_KERNEL_HOST_PROGRAM_H
#define EMU_KERNEL_HOST_PROGRAM_H

// The host program the kernel runs in: its environment, its standard error (not the board's
// console), and its end when the kernel panics.

namespace kernel::host
{

// True when the variable is set in the program's environment.
bool env_set(const char *name);
// Writes the text to the program's standard error as it is.
void print_error(const char *text);
[[noreturn]] void abort_program();

} // namespace kernel::host

#endif
