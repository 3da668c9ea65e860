#ifndef EMU_KERNEL_TTY_CONSOLE_H
#define EMU_KERNEL_TTY_CONSOLE_H

// The terminals of major 5: /dev/console (minor 1), the board's serial console, and /dev/tty
// (minor 0), the controlling terminal, which no process of the board has. Nothing is ever typed on
// the console, so a read gives end of file; what is written goes to the console output
// (emu/console.h).

#include <vector>

#include <emu/console.h>

namespace kernel
{

constexpr unsigned int tty_aux_major = 5;
constexpr unsigned int tty_minor = 0;
constexpr unsigned int console_minor = 1;

// At boot, after the file tree: registers both, makes /dev/tty (crw-rw-rw-) and /dev/console
// (crw-------), and empties the console output.
void tty_console_init();
// What was written to the console since the last call, oldest first, and takes it.
std::vector<emu::ConsoleText> console_take_output();

} // namespace kernel

#endif
