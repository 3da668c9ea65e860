// Console code that reaches for the emulated kernel's API instead of the board contract: it must
// not find the header.
#include <emu/process.h>
