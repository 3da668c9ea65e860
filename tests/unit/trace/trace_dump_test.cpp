// TRACEMEM's dump line and BytesToSz's bounded hex text.

#include "trace_fixture.h"

#include <gmock/gmock.h>

#include <cstdio>

namespace trace_test
{
namespace
{

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The bytes 0, 1, 2 ... and their hex text, "00 01 02 ".
std::vector<unsigned char> counting_bytes(int n)
{
    // From 256 on the values wrap to 0 again, which hex_of_counting_bytes follows with its mask.
    std::vector<unsigned char> bytes;
    for (int i = 0; i < n; i++)
        bytes.push_back(static_cast<unsigned char>(i));
    return bytes;
}

std::string hex_of_counting_bytes(int n)
{
    std::string text;
    // Two digits, a space and the terminator fill the four bytes exactly; the mask below keeps a
    // value from needing a third digit.
    char byte[4];
    for (int i = 0; i < n; i++) {
        std::snprintf(byte, sizeof(byte), "%02X ", i & 0xff);
        text += byte;
    }
    return text;
}

// bytes and length are separate so that a case can pass a length, such as a negative one, that has
// no data behind it.
struct DumpCase {
    const char *name;
    std::string label;
    int bytes;  // counting bytes passed
    int length; // the length argument
    std::string line;
};

// The number is padded to three places and grows beyond them when needed. The hex text shares 177
// bytes with the label, terminator included, and each byte takes three characters. An empty label
// leaves 177, so 58 bytes (174 characters) fit and the 59th does not; a label of 173 leaves 4,
// enough for one byte; a label of 174 leaves 3, enough for none. Bytes left out show as three
// dots, which do not count against that room.
const DumpCase dump_cases[] = {
    {"empty", "lbl", 0, 0, "lbl L:  0[]"},
    {"three_bytes", "0123abcd:read", 3, 3, "0123abcd:read L:  3[00 01 02 ]"},
    {"all_58_fit_the_text", "", 58, 58, " L: 58[" + hex_of_counting_bytes(58) + "]"},
    {"59th_byte_is_left_out", "", 59, 59, " L: 59[" + hex_of_counting_bytes(58) + "...]"},
    {"long_length_is_shown_whole", "label", 1000, 1000,
     "label L:1000[" + hex_of_counting_bytes(57) + "...]"},
    {"label_of_173_leaves_room_for_one", std::string(173, 'l'), 2, 2,
     std::string(173, 'l') + " L:  2[00 ...]"},
    {"label_of_174_leaves_room_for_none", std::string(174, 'l'), 1, 1,
     std::string(174, 'l') + " L:  1[...]"},
    {"label_of_177_or_more", std::string(200, 'l'), 1, 1, std::string(200, 'l') + " L:  1[...]"},
    {"label_of_177_or_more_and_no_bytes", std::string(200, 'l'), 0, 0,
     std::string(200, 'l') + " L:  0[]"},
    {"negative_length", "neg", 0, -4, "neg L: -4[]"},
};

class TraceDump : public TraceTest, public ::testing::WithParamInterface<DumpCase>
{
};

TEST_P(TraceDump, LineShowsLabelLengthAndHexText)
{
    const DumpCase &c = GetParam();
    debug_level = MEMDUMP;
    std::vector<unsigned char> data = counting_bytes(c.bytes);
    // For an empty vector data() may be null, so the cases without bytes also rely on TRACEMEM not
    // reading through the pointer.
    in_kernel([&] { TRACEMEM(c.label.c_str(), data.data(), c.length); });
    EXPECT_THAT(lines(), ElementsAre(c.line));
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceDump, ::testing::ValuesIn(dump_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TraceTest, DumpNeedsMemdumpAndFollowsTheStamp)
{
    unsigned char bytes[] = {0xde, 0xad};
    // Two other levels are on, which shows that the dump is tied to MEMDUMP and not to just any
    // enabled bit.
    debug_level = CRIT | FILE_IO;
    in_kernel([&] { TRACEMEM("off", bytes, 2); });
    EXPECT_THAT(lines(), IsEmpty());

    debug_level = MEMDUMP | TTIMESTAMP;
    in_kernel([&] { TRACEMEM("on", bytes, 2); });
    // The stamp is zero because this is the first stamped line of the test and so sets the start
    // time.
    EXPECT_THAT(lines(), ElementsAre("000:000 on L:  2[DE AD ]"));
}

// complete is the expected result: 1 when the whole length was converted, 0 when the room ran out
// first.
struct HexCase {
    const char *name;
    std::vector<unsigned char> data;
    int length;
    int room;
    const char *text;
    int complete;
};

// n bytes need 3 * n + 1 characters of room: two need 7, so with 6 only the first is written and
// the result is 0. A byte is never written in part. With room 0 not even a terminator may be
// written, so text is null and there is no string to compare.
const HexCase hex_cases[] = {
    {"room_4_holds_one_byte", {0xab}, 1, 4, "AB ", 1},
    {"room_3_holds_none", {0xab}, 1, 3, "", 0},
    {"exact_room_for_two", {0xab, 0xcd}, 2, 7, "AB CD ", 1},
    {"one_short_for_two", {0xab, 0xcd}, 2, 6, "AB ", 0},
    {"upper_case_two_digits", {0x00, 0x0f, 0xf0, 0xff}, 4, 13, "00 0F F0 FF ", 1},
    {"length_0", {0xab}, 0, 10, "", 1},
    {"negative_length", {0xab}, -3, 10, "", 1},
    {"room_0_and_no_bytes", {}, 0, 0, nullptr, 1},
};

class TraceHex : public ::testing::TestWithParam<HexCase>
{
};

// BytesToSz formats into the caller's buffer only, so it runs without the board.
TEST_P(TraceHex, ConvertsWhatFitsTheRoomAndWritesNoFurther)
{
    const HexCase &c = GetParam();
    char text[32];
    std::memset(text, '#', sizeof(text));
    // Keeps the buffer a string even if the call writes nothing, so a failing comparison cannot
    // read past its end.
    text[sizeof(text) - 1] = '\0';

    EXPECT_EQ(BytesToSz(c.data.data(), c.length, text, c.room), c.complete);
    if (c.text) {
        EXPECT_STREQ(text, c.text);
    }
    // Starts at the first byte behind the room and stops before the terminator set above.
    for (size_t i = c.room; i < sizeof(text) - 1; i++)
        ASSERT_EQ(text[i], '#') << "written beyond the room at " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceHex, ::testing::ValuesIn(hex_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace trace_test
