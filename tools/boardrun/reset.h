#ifndef BOARDRUN_RESET_H
#define BOARDRUN_RESET_H

#include <stdbool.h>

/* Between scenarios the board goes back to how it booted, as the emulated board boots afresh for
 * every run: no module loaded, the root holding only /dev (console, null, tty) and /proc, an
 * empty kernel log. What cannot be undone is named. */

/* Unloads every module, most recently loaded first, as the emulated board's shutdown does; false
 * when one stays. */
bool unload_all_modules(void);
/* Removes what the scenario made in the tree and clears the kernel log. */
void reset_tree(void);

#endif
