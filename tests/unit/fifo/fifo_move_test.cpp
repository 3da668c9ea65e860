// Moving the frames of one FIFO onto another (each of its three results) and duplicating a whole
// block.

#include "fifo_fixture.h"

namespace fifo_test
{
namespace
{

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Geometry of the source and destination FIFOs in these tests.
struct Geometry {
    unsigned int size;
    int frames;
};

constexpr Geometry channel = {256, 16};
// Room for frames over the 1024-byte staging buffer.
constexpr Geometry large = {44 + 2 * 8 + 2 * 1100, 2};

struct MoveCase {
    const char *name;
    Geometry src_geometry;
    std::vector<int> src; // frames written to the source, oldest first
    Geometry dst_geometry;
    std::vector<int> dst; // frames already in the destination
    int result;
    int moved; // source frames that end up in the destination
    int left;  // source frames still in the source
    std::vector<std::string> events;
};

const std::string to_big = "mf_move_add() failed. To big frame";

// An empty frame's data is still somewhere.
const void *data_of(const std::vector<unsigned char> &bytes)
{
    static const unsigned char nothing = 0;
    return bytes.empty() ? &nothing : bytes.data();
}

const MoveCase move_cases[] = {
    {"all_frames_move", channel, {3, 5, 7}, channel, {2}, 0, 3, 0, {}},
    {"nothing_to_move", channel, {}, channel, {2}, 0, 0, 0, {}},
    {"a_full_destination_takes_none",
     channel,
     {1},
     channel,
     std::vector<int>(16, 1),
     -12,
     0,
     1,
     {}},
    // Two free slots and room for every byte: the two oldest move, the third stays.
    {"destination_lacks_a_slot",
     channel,
     {3, 5, 7},
     channel,
     std::vector<int>(14, 1),
     -12,
     2,
     1,
     {}},
    {"destination_lacks_room", channel, {3, 1, 2}, channel, {80}, -12, 2, 1, {}},
    {"largest_frame_that_stages", large, {1024}, large, {}, 0, 1, 0, {}},
    {"frame_over_the_staging_buffer",
     large,
     {1025},
     large,
     {},
     -5,
     0,
     1,
     {report, "mf_read_frame() no enought mem passed [src]. Passed 1024, required 1025", to_big}},
    // A destination without room for it is found first, without a report.
    {"frame_over_the_staging_buffer_without_room", large, {1025}, channel, {}, -12, 0, 1, {}},
    // The empty frame is consumed by the read that reports it; the ones after it stay.
    {"empty_frame", channel, {2, 0, 3}, channel, {}, -5, 1, 1, {report, to_big}},
};

class FifoMove : public FifoTest, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(FifoMove, AppendsTheSourceFramesOldestFirst)
{
    const MoveCase &c = GetParam();
    Block<large.size> src_block, dst_block;
    mf_fifo *src = in_kernel(
        [&] { return mf_init(src_block.data(), c.src_geometry.size, c.src_geometry.frames); });
    mf_fifo *dst = in_kernel(
        [&] { return mf_init(dst_block.data(), c.dst_geometry.size, c.dst_geometry.frames); });
    name(src, "src");
    name(dst, "dst");

    std::vector<std::vector<unsigned char>> src_frames, dst_frames;
    int serial = 0;
    in_kernel([&] {
        for (int length : c.dst) {
            dst_frames.push_back(frame_bytes(++serial, length));
            ASSERT_EQ(mf_write_frame_fct(dst, data_of(dst_frames.back()), length, nullptr), length);
        }
        for (int length : c.src) {
            src_frames.push_back(frame_bytes(++serial, length));
            ASSERT_EQ(mf_write_frame_fct(src, data_of(src_frames.back()), length, nullptr), length);
        }
    });
    ASSERT_THAT(events(), IsEmpty());

    EXPECT_EQ(in_kernel([&] { return mf_move_add(dst, src, nullptr); }), c.result);
    EXPECT_THAT(events(), ElementsAreArray(c.events));

    // The destination holds its own frames, then the moved ones; the source what was left, and
    // the frames between the two groups were consumed.
    std::vector<std::vector<unsigned char>> dst_expected = dst_frames;
    dst_expected.insert(dst_expected.end(), src_frames.begin(), src_frames.begin() + c.moved);
    std::vector<std::vector<unsigned char>> src_expected(src_frames.end() - c.left,
                                                         src_frames.end());
    auto drain = [&](mf_fifo *fifo) {
        std::vector<std::vector<unsigned char>> frames;
        std::vector<unsigned char> buffer(large.size);
        in_kernel([&] {
            while (mf_frames_count(fifo) > 0) {
                int n = mf_read_frame_fct(fifo, buffer.data(), buffer.size(), nullptr);
                frames.emplace_back(buffer.begin(), buffer.begin() + n);
            }
        });
        return frames;
    };
    long long dst_bytes = 0;
    for (const auto &frame : dst_expected)
        dst_bytes += frame.size();
    EXPECT_EQ(mf_bytes_count(dst), dst_bytes);
    EXPECT_EQ(drain(dst), dst_expected);
    EXPECT_EQ(drain(src), src_expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FifoMove, ::testing::ValuesIn(move_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Each frame goes through the copy routine twice: out of the source, into the destination.
std::vector<unsigned long> pieces;

unsigned long recording_copy(void *dst, const void *src, unsigned long count)
{
    pieces.push_back(count);
    std::memcpy(dst, src, count);
    return 0;
}

TEST_F(FifoTest, MoveAddCopiesWithTheCopyRoutine)
{
    Block<256> src_block, dst_block;
    std::vector<unsigned char> bytes = frame_bytes(1, 9);
    std::vector<unsigned char> out(84);
    pieces.clear();
    in_kernel([&] {
        mf_fifo *src = mf_init(src_block.data(), 256, 16);
        mf_fifo *dst = mf_init(dst_block.data(), 256, 16);
        mf_write_frame_fct(src, bytes.data(), 9, nullptr);
        EXPECT_EQ(mf_move_add(dst, src, recording_copy), 0);
        EXPECT_EQ(mf_read_frame_fct(dst, out.data(), 84, nullptr), 9);
    });
    EXPECT_THAT(pieces, ElementsAre(9ul, 9ul));
    EXPECT_THAT(std::vector<unsigned char>(out.begin(), out.begin() + 9), ElementsAreArray(bytes));
}

TEST_F(FifoTest, MoveAddRefusesNullFifos)
{
    Block<256> block;
    mf_fifo *fifo = in_kernel([&] { return mf_init(block.data(), 256, 16); });
    EXPECT_EQ(in_kernel([&] { return mf_move_add(nullptr, fifo, nullptr); }), -22);
    EXPECT_EQ(in_kernel([&] { return mf_move_add(fifo, nullptr, nullptr); }), -22);
    EXPECT_THAT(events(), ElementsAre(report, report));
}

// A source holding a frame that crosses the end of its data area, and one after it.
class FifoDirectCopy : public FifoTest
{
  protected:
    void SetUp() override
    {
        FifoTest::SetUp();
        std::vector<unsigned char> filler(80);
        in_kernel([&] {
            src = mf_init(src_block.data(), 256, 16);
            mf_write_frame_fct(src, filler.data(), 80, nullptr);
            mf_read_frame_fct(src, filler.data(), 80, nullptr);
            mf_write_frame_fct(src, first.data(), 10, nullptr);
            mf_write_frame_fct(src, second.data(), 5, nullptr);
        });
    }

    std::vector<unsigned char> read(mf_fifo *fifo)
    {
        std::vector<unsigned char> out(84);
        int n = in_kernel([&] { return mf_read_frame_fct(fifo, out.data(), 84, nullptr); });
        out.resize(n < 0 ? 0 : n);
        return out;
    }

    Block<256> src_block;
    mf_fifo *src = nullptr;
    std::vector<unsigned char> first = frame_bytes(1, 10);
    std::vector<unsigned char> second = frame_bytes(2, 5);
};

TEST_F(FifoDirectCopy, DuplicatesTheBlockAsAFifoOfItsOwn)
{
    Block<256> dst_block;
    mf_fifo *dst = in_kernel([&] { return mf_init(dst_block.data(), 256, 4); });
    EXPECT_EQ(in_kernel([&] { return mf_direct_copy(dst, src, nullptr); }), 256);
    EXPECT_EQ(std::memcmp(dst_block.bytes, src_block.bytes, 256), 0);

    // The copy's frames are read from the copy: the source keeps its own.
    std::memset(src_block.bytes + 172, 0, 84);
    EXPECT_EQ(read(dst), first);
    EXPECT_EQ(read(dst), second);
    EXPECT_EQ(mf_frames_count(dst), 0);
    EXPECT_EQ(mf_frames_count(src), 2);
    EXPECT_EQ(mf_bytes_count(src), 15);
    EXPECT_THAT(events(), IsEmpty());
}

TEST_F(FifoDirectCopy, CopiesTheWholeBlockWithTheCopyRoutine)
{
    Block<256> dst_block;
    mf_fifo *dst = in_kernel([&] { return mf_init(dst_block.data(), 256, 16); });
    pieces.clear();
    EXPECT_EQ(in_kernel([&] { return mf_direct_copy(dst, src, recording_copy); }), 256);
    EXPECT_THAT(pieces, ElementsAre(256ul));
    EXPECT_EQ(read(dst), first);
}

TEST_F(FifoDirectCopy, RefusesBlocksOfDifferentSizes)
{
    Block<512> dst_block;
    mf_fifo *dst = in_kernel([&] { return mf_init(dst_block.data(), 512, 16); });
    const Block<512> before = dst_block;
    pieces.clear();
    EXPECT_EQ(in_kernel([&] { return mf_direct_copy(dst, src, recording_copy); }), -22);
    EXPECT_THAT(pieces, IsEmpty());
    EXPECT_EQ(std::memcmp(dst_block.bytes, before.bytes, 512), 0);
    EXPECT_THAT(events(), IsEmpty());
}

TEST_F(FifoDirectCopy, ABlockOntoItselfIsLeftAsItIs)
{
    const Block<256> before = src_block;
    EXPECT_EQ(in_kernel([&] { return mf_direct_copy(src, src, nullptr); }), 256);
    EXPECT_EQ(std::memcmp(src_block.bytes, before.bytes, 256), 0);
    EXPECT_EQ(read(src), first);
}

TEST_F(FifoDirectCopy, RefusesNullBlocks)
{
    EXPECT_EQ(in_kernel([&] { return mf_direct_copy(nullptr, src, nullptr); }), -22);
    EXPECT_EQ(in_kernel([&] { return mf_direct_copy(src, nullptr, nullptr); }), -22);
    EXPECT_THAT(events(), ElementsAre(report, report));
}

} // namespace
} // namespace fifo_test
