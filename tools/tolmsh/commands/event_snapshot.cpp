#include "commands/event_snapshot.h"

#include <cstdio>

#include <emu/fs.h>
#include <emu/stat.h>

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

bool reads_event_channel(emu::Pid pid, int fd)
{
    for (const emu::OpenFileInfo &f : emu::open_files(pid)) {
        if (f.fd != fd)
            continue;
        emu::NodeInfo node;
        // A node gone from the tree leaves nothing to tell the device by.
        if (f.path.empty() || emu::stat_node(f.path.c_str(), &node) != 0)
            return false;
        return (node.mode & emu::board_S_IFMT) == emu::board_S_IFCHR && node.minor == 1 &&
               emu::char_device_name(node.major, node.minor) == "tolm";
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
