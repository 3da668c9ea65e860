/*
 * Tests the text lines made from an event snapshot, a block of 232 bytes seen as 8 slots of 29.
 * Each case lists only its nonzero bytes; the test builds the block from them and compares the
 * lines, which are expected in slot order and only for slots with a nonzero byte.
 */
#include <gtest/gtest.h>

#include "commands/event_snapshot.h"

namespace tolmsh
{
namespace
{

// The hex text of a slot of 29 bytes whose first bytes are given and the rest zero.
std::string slot_hex(std::initializer_list<const char *> first)
{
    std::string hex;
    size_t n = 0;
    for (const char *b : first) {
        hex += std::string(" ") + b;
        n++;
    }
    // Fills up to the slot's 29 bytes: "01" and "07" are followed by 27 times " 00".
    for (; n < 29; n++)
        hex += " 00";
    return hex;
}

struct SnapshotCase {
    const char *what;
    size_t size;                                    // bytes handed to the decoder
    std::vector<std::pair<size_t, unsigned>> bytes; // offset and value; the rest zero
    std::vector<std::string> lines;
};

TEST(EventSnapshotLines, NameEachSlotThatHoldsANonZeroByte)
{
    // An offset divided by 29 gives the slot: 174 is the start of slot 6 and 116 of slot 4, while
    // 7 * 29 + 28 = 231 is the last byte of the block. One byte less than 232 gives no lines, even
    // with byte 0 set.
    const SnapshotCase cases[] = {
        {"nothing pending", 232, {}, {}},
        {"the DTMF slot",
         232,
         {{174, 0x01}, {175, 0x07}},
         {"slot 6 dtmf:" + slot_hex({"01", "07"})}},
        {"every source and a digit, in slot order",
         232,
         {{0, 0x81}, {29, 0x01}, {116, 0x83}, {117, 0xab}, {174, 0x01}},
         {"slot 0 tolm_usb_bad_probe:" + slot_hex({"81"}),
          "slot 1 tolm_usb_probe_II:" + slot_hex({"01"}),
          "slot 4 tolm_cub:" + slot_hex({"83", "ab"}), "slot 6 dtmf:" + slot_hex({"01"})}},
        {"a slot without a source, by its last byte",
         232,
         {{7 * 29 + 28, 0xff}},
         {"slot 7 -:" + slot_hex({"00", "00", "00", "00", "00", "00", "00", "00", "00", "00",
                                  "00", "00", "00", "00", "00", "00", "00", "00", "00", "00",
                                  "00", "00", "00", "00", "00", "00", "00", "00", "ff"})}},
        {"bytes after the snapshot are not part of it", 300, {{232, 0x01}, {299, 0x01}}, {}},
        {"a short block is no snapshot", 231, {{0, 0x01}}, {}},
    };
    for (const SnapshotCase &c : cases) {
        // Starts with zeros, so bytes that a case does not name cannot make a slot appear.
        std::string snapshot(c.size, '\0');
        for (const auto &[offset, value] : c.bytes)
            snapshot[offset] = static_cast<char>(value);
        EXPECT_EQ(event_snapshot_lines(snapshot), c.lines) << c.what;
    }
}

} // namespace
} // namespace tolmsh
