#ifndef TOLMSH_BATCH_PUT_BACK_H
#define TOLMSH_BATCH_PUT_BACK_H

// Putting a board back as it booted, between two scripts run on it, through the board contract
// alone: the board's own processes make the calls.

#include <string>
#include <vector>

#include "board/board.h"

namespace tolmsh
{

// A real board for a batch: kernel code that keeps its CPU for that long panics the kernel, which
// reboots, ending the boot (the board's emulator does not restart it), so the host sees the board
// gone; the kernel's messages stay off the console.
void prepare_real_board(Board &board, unsigned long seconds);
// Kills every user process but init; what stays is named in left ("process 12 (sh) will not
// end").
void kill_processes(Board &board, std::vector<std::string> &left);
// Unloads every module, latest first, in rounds while one goes; what stays is named in left.
void unload_modules(Board &board, std::vector<std::string> &left);
// The tree as the board booted: the entries of / and of /dev.
struct BootTree {
    std::vector<NodeInfo> root, dev;
};
BootTree boot_tree(Board &board);
// Takes what was added to / and /dev since the boot away, and makes the nodes of /dev that went
// again; what cannot be removed is named in left.
void empty_tree(Board &board, const BootTree &booted, std::vector<std::string> &left);

} // namespace tolmsh

#endif
