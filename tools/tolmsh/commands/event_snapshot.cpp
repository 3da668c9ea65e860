#include "commands/event_snapshot.h"

#include <cstdio>

#include "board/board_numbers.h"

namespace tolmsh
{

namespace
{

constexpr size_t slot_size = TOLM_EVENT_SLOT_SIZE;
constexpr size_t slots = TOLM_EVENT_SLOTS;

// The event of each slot; "-" for a slot that no event fills, which should stay zero.
struct SlotNames {
    const char *name[slots];

    constexpr SlotNames() : name{}
    {
        for (const char *&n : name)
            n = "-";
#define TOLM_SLOT_NAME(id, slot, text) name[slot] = text;
        TOLM_EVENT_SLOT_LIST(TOLM_SLOT_NAME)
#undef TOLM_SLOT_NAME
    }
};
constexpr SlotNames slot_names;

} // namespace

bool reads_event_channel(Board &board, Pid pid, int fd)
{
    for (const OpenFileInfo &f : board.open_files(pid)) {
        if (f.fd != fd)
            continue;
        NodeInfo node;
        // A node gone from the tree leaves nothing to tell the device by.
        if (f.path.empty() || board.stat(f.path, node) != 0)
            return false;
        return (node.mode & board_S_IFMT) == board_S_IFCHR && node.minor == 1 &&
               board.char_device_name(node.major, node.minor) == "tolm";
    }
    return false;
}

std::vector<std::string> event_snapshot_lines(const std::string &snapshot)
{
    std::vector<std::string> lines;
    if (snapshot.size() < event_snapshot_size)
        return lines;
    for (size_t slot = 0; slot < slots; slot++) {
        std::string hex;
        bool filled = false;
        for (size_t i = 0; i < slot_size; i++) {
            unsigned char b = static_cast<unsigned char>(snapshot[slot * slot_size + i]);
            char pair[4];
            std::snprintf(pair, sizeof pair, " %02x", b);
            hex += pair;
            filled |= b != 0;
        }
        if (filled)
            lines.push_back("slot " + std::to_string(slot) + " " + slot_names.name[slot] + ":" +
                            hex);
    }
    return lines;
}

} // namespace tolmsh
