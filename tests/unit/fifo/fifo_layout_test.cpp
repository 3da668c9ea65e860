// The block layout: the size for a geometry, what mf_init lays out for each configuration (and
// refuses), and the header's bytes at their offsets in the board's byte order.

#include "fifo_fixture.h"

#include <climits>

namespace fifo_test
{
namespace
{

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

#if defined(__mips__)
// Checks the numbers mf_init derives from a block size and a slot count, and how the block then
// behaves. A 44-byte header is followed by a table of 8 bytes per slot, and the data area takes
// what remains, so most expected values can be worked out by hand from the tables. Each
// configuration is also probed with a one-byte write, which shows whether the resulting limits
// really admit or refuse a frame. The last tests compare raw bytes to show which parts of the
// block a call touches.
static_assert(__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__, "the board is big-endian");
#endif

// The size is 44 + 8 * frames + frames * frame_size: three frames of 100 need 44 + 24 + 300 = 368.
// A negative frame size is simply added in, so two frames of -1 give 44 + 16 - 2 = 58.
struct SizeCase {
    int frames;
    int frame_size;
    unsigned int size;
};

// In the last row the table alone takes 8 * 2^28 = 0x80000000 bytes, and with the data wrapped to
// 0 just the header's 44 (0x2C) is added.
const SizeCase size_cases[] = {
    {16, 256, 44 + 8 * 16 + 16 * 256},
    {0, 256, 44},
    {0, 0, 44},
    {1, 1, 53},
    {16, 4, 236},
    {16, 0, 172},
    {3, 100, 368},
    {2, -1, 58},
    // 32-bit unsigned arithmetic: 16 << 28 bytes of frames wrap to 0.
    {1 << 28, 16, 0x8000002Cu},
};

TEST_F(FifoTest, CalcFifoSizeGivesTheBlockForAGeometry)
{
    for (const SizeCase &c : size_cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames of " + std::to_string(c.frame_size));
        EXPECT_EQ(mf_calc_fifo_size(c.frames, c.frame_size), c.size);
        // Feeds the computed size back to mf_init where the geometry is usable and fits the
        // 512-byte block. The data area must then come out at exactly frames * frame_size, with
        // nothing lost or left over.
        if (c.frames > 0 && c.frame_size >= 0 && c.size <= 512) {
            Block<512> block;
            mf_fifo *fifo = in_kernel([&] { return mf_init(block.data(), c.size, c.frames); });
            ASSERT_NE(fifo, nullptr);
            EXPECT_EQ(fifo->data_capacity, c.frames * c.frame_size);
        }
    }
    EXPECT_THAT(events(), IsEmpty());
}

struct InitCase {
    const char *name;
    bool block;
    unsigned int size;
    int frames;
    // False means mf_init returns null, and the fields after reports are then not looked at. A
    // block can be laid out and still be reported, so this and reports are separate.
    bool laid_out;
    int reports;
    // 44 + 8 * frames in 32 bits: 16 slots give 172, -1 gives 36, and 0x1FFFFFFF wraps round to 36
    // as well.
    mf_ref data_start;
    mf_ref data_end;
    // Signed, and negative when the table passes the end of the block: size 50 with 10 slots gives
    // 50 - 124 = -74. Zero or less leaves no room for even one byte.
    int capacity;
    std::string refusal; // the trace of a 1-byte write, or "" when it is taken
};

const std::string no_free_frame = "mf_write_frame() no free frame in fifo[@]";
const std::string no_room = "mf_write_frame() no free space in fifo[@]. Required 1 bytes";

// The rows step over the limits one at a time: 43 bytes are refused, 44 are laid out with a
// report, 52 hold one slot but no data, and 53 are the least that takes a byte.
const InitCase init_cases[] = {
    {"channel_geometry", true, 256, 16, true, 0, 172, 255, 84, ""},
    {"one_slot_one_byte", true, 53, 1, true, 0, 52, 52, 1, ""},
    {"null_block", false, 256, 16, false, 1},
    {"size_40", true, 40, 1, false, 1},
    {"size_43", true, 43, 1, false, 1},
    {"size_0", true, 0, 16, false, 1},
    {"size_44_holds_the_header_only", true, 44, 1, true, 1, 52, 43, -8, no_room},
    {"no_frames", true, 100, 0, true, 1, 44, 99, 56, no_free_frame},
    {"negative_frames", true, 100, -1, true, 1, 36, 99, 64, no_free_frame},
    // 10 + 44 < 100 passes, although the table needs 80 bytes.
    {"table_does_not_fit_but_passes_the_check", true, 100, 10, true, 0, 124, 99, -24, no_room},
    {"table_does_not_fit", true, 50, 10, true, 1, 124, 49, -74, no_room},
    {"no_data_area", true, 52, 1, true, 0, 52, 51, 0, no_room},
    // 8 bytes per entry pass 4 GiB: the table still does not fit, whatever the wrapped sum says.
    {"table_past_4_gib", true, 256, 0x1FFFFFFF, true, 1, 36, 255, INT_MIN, no_room},
    {"size_over_2_gib", true, 0x80000100u, 16, true, 1, 172, 0x800000FFu, -2147483564, no_room},
};

class FifoInit : public FifoTest, public ::testing::WithParamInterface<InitCase>
{
};

TEST_P(FifoInit, LaysOutOrRefusesTheBlock)
{
    const InitCase &c = GetParam();
    // Stays at 256 bytes even where c.size claims more than 2 GiB. That row depends on the write
    // being refused, as the data area it describes is not there.
    Block<256> block;
    mf_fifo *fifo =
        in_kernel([&] { return mf_init(c.block ? block.data() : nullptr, c.size, c.frames); });
    EXPECT_THAT(events(), ElementsAreArray(std::vector<std::string>(c.reports, report)));
    // A refused block must keep its 0xAA fill in every byte, the header included.
    if (!c.laid_out) {
        EXPECT_EQ(fifo, nullptr);
        EXPECT_THAT(block.bytes, ::testing::Each(0xAA)) << "nothing written";
        return;
    }
    ASSERT_EQ(fifo, block.fifo());
    name(fifo, "@");
    EXPECT_EQ(fifo->total_size, c.size);
    EXPECT_EQ(fifo->max_frames, c.frames);
    EXPECT_EQ(fifo->frame_table, 44u);
    EXPECT_EQ(fifo->write_index, 0);
    EXPECT_EQ(fifo->read_index, 0);
    EXPECT_EQ(fifo->data_start, c.data_start);
    EXPECT_EQ(fifo->data_end, c.data_end);
    EXPECT_EQ(fifo->data_capacity, c.capacity);
    EXPECT_EQ(mf_frames_count(fifo), 0);
    EXPECT_EQ(mf_bytes_count(fifo), 0);
    EXPECT_EQ(fifo->write_pos, c.data_start);

    // Snapshot taken after the layout, so the comparison below covers the header too: a refused
    // write may not move an index, a count or the write position.
    const Block<256> before = block;
    unsigned char byte = 0x5A;
    int written = in_kernel([&] { return mf_write_frame_fct(fifo, &byte, 1, nullptr); });
    if (c.refusal.empty()) {
        EXPECT_EQ(written, 1);
        EXPECT_THAT(events(), IsEmpty());
        // The first frame's data goes to the very start of the data area.
        EXPECT_EQ(block.bytes[c.data_start], 0x5A);
    } else {
        EXPECT_EQ(written, -1);
        EXPECT_THAT(events(), ElementsAre(report, c.refusal));
        EXPECT_EQ(std::memcmp(block.bytes, before.bytes, sizeof(block.bytes)), 0) << "refused";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FifoInit, ::testing::ValuesIn(init_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The table and data area keep their fill, so the counts in the header, not cleared entries, are
// what mark a new FIFO as empty.
TEST_F(FifoTest, InitWritesOnlyTheHeader)
{
    Block<256> block;
    in_kernel([&] { mf_init(block.data(), 256, 16); });
    EXPECT_THAT(std::vector<unsigned char>(block.bytes + 44, block.bytes + 256),
                ::testing::Each(0xAA));
}

TEST_F(FifoTest, InitOnABlockInUseEmptiesIt)
{
    Block<256> block;
    mf_fifo *fifo = in_kernel([&] { return mf_init(block.data(), 256, 16); });
    name(fifo, "@");
    std::vector<unsigned char> bytes = frame_bytes(1, 30);
    unsigned char out[84];
    // Two writes and one read leave a frame held, both indices moved and the write position past
    // 172, so the second mf_init has something to reset in each of them.
    in_kernel([&] {
        mf_write_frame_fct(fifo, bytes.data(), 30, nullptr);
        mf_write_frame_fct(fifo, bytes.data(), 30, nullptr);
        mf_read_frame_fct(fifo, out, sizeof(out), nullptr);
    });
    const Block<256> before = block;

    EXPECT_EQ(in_kernel([&] { return mf_init(block.data(), 256, 16); }), fifo);
    EXPECT_EQ(mf_frames_count(fifo), 0);
    EXPECT_EQ(mf_bytes_count(fifo), 0);
    EXPECT_EQ(fifo->write_pos, 172u);
    // The old entries and data survive; the read below is refused because of the reset count, not
    // because the bytes are gone.
    EXPECT_EQ(std::memcmp(block.bytes + 44, before.bytes + 44, 256 - 44), 0);
    EXPECT_EQ(in_kernel([&] { return mf_read_frame_fct(fifo, out, sizeof(out), nullptr); }), -1);
    EXPECT_THAT(events(), ElementsAre(report, "mf_read_frame() no frames in fifo [@]"));
}

// The words of the header and the first entry after one 3-byte frame, as the board stores them.
TEST_F(FifoTest, HeaderBytesAreBigEndianWordsAtTheirOffsetsOnTheBoard)
{
    Block<256> block;
    const unsigned char frame[3] = {0x11, 0x22, 0x33};
    in_kernel([&] {
        mf_fifo *fifo = mf_init(block.data(), 256, 16);
        mf_write_frame_fct(fifo, frame, 3, nullptr);
    });

    // clang-format off
    unsigned char expected[52] = {
        0x00, 0x00, 0x01, 0x00, // 0  total_size 256
        0x00, 0x00, 0x00, 0x10, // 4  max_frames 16
        0x00, 0x00, 0x00, 0x2C, // 8  frame_table 44
        0x00, 0x00, 0x00, 0x01, // 12 write_index 1
        0x00, 0x00, 0x00, 0x00, // 16 read_index 0
        0x00, 0x00, 0x00, 0xAC, // 20 data_start 172
        0x00, 0x00, 0x00, 0xFF, // 24 data_end 255
        0x00, 0x00, 0x00, 0x54, // 28 data_capacity 84
        0x00, 0x00, 0x00, 0x01, // 32 frame_count 1
        0x00, 0x00, 0x00, 0x03, // 36 byte_count 3
        0x00, 0x00, 0x00, 0xAF, // 40 write_pos 175
        0x00, 0x00, 0x00, 0xAC, // 44 entry 0: data 172
        0x00, 0x00, 0x00, 0x03, // 48 entry 0: length 3
    };
    // clang-format on
    if (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
        for (std::size_t word = 0; word < sizeof(expected); word += 4) {
            // The table above is written big-endian, so on a little-endian host the bytes of each
            // word are reversed: 00 00 01 00 becomes 00 01 00 00.
            std::swap(expected[word], expected[word + 3]);
            std::swap(expected[word + 1], expected[word + 2]);
        }
    EXPECT_THAT(std::vector<unsigned char>(block.bytes, block.bytes + 52),
                ElementsAreArray(expected));
    // Frame bytes are stored in order on either kind of host, so they are not swapped. The 0xAA at
    // 175, the next write position, shows that the copy stopped after three bytes.
    EXPECT_THAT(std::vector<unsigned char>(block.bytes + 172, block.bytes + 176),
                ElementsAre(0x11, 0x22, 0x33, 0xAA));
    // Entry 1, the next slot, must still be untouched.
    EXPECT_THAT(std::vector<unsigned char>(block.bytes + 52, block.bytes + 60),
                ::testing::Each(0xAA));
}

} // namespace
} // namespace fifo_test
