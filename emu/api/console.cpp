/*
 * Hands the caller the text taken from the kernel's tty console.
 */
#include <emu/console.h>
#include "drivers/tty_console.h"

namespace emu
{

std::vector<ConsoleText> take_console_output()
{
    return kernel::console_take_output();
}

} // namespace emu
