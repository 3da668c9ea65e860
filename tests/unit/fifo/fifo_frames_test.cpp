// Frames written, read and discarded in sequences: the slot and byte limits, the ring's wrap at the
// end of the data area and of the frame table, empty frames and short read buffers, with the
// reports and traces of each step.

#include "fifo_fixture.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <iterator>

namespace fifo_test
{
namespace
{

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Runs a FIFO through scripted steps and compares it with a plain model queue kept beside it. The
// step tables are built by small helper functions, and one parameterized test interprets them,
// checking results, events and counts as it goes. Later tests put the same 256-byte, 16-slot
// geometry to narrower questions: whether more bytes or frames would fit, how a frame is split for
// a copy routine, and what null arguments do. The copy tests share a file-level list of piece
// sizes and a flag, so each test has to set up what it relies on before the calls it measures.
enum class Op {
    write,   // a frame of arg bytes
    read,    // into a buffer of arg bytes
    discard, // mf_dummyread_frame
    at,      // write_pos is at block offset arg
    indices, // write_index and read_index are both arg
};

// For a write, read or discard, result is the expected return value, and a value of 0 or more also
// changes the model queue. The two position checks leave result unused. An empty events list is
// itself a check: the step must be silent.
struct Step {
    Op op;
    int arg;
    int result;
    std::vector<std::string> events;
};

Step W(int length, int result, std::vector<std::string> events = {})
{
    return {Op::write, length, result, std::move(events)};
}
Step R(int size, int result, std::vector<std::string> events = {})
{
    return {Op::read, size, result, std::move(events)};
}
Step D(int result, std::vector<std::string> events = {})
{
    return {Op::discard, 0, result, std::move(events)};
}
// Offsets count from the start of the block and follow from the lengths before them. After W(80)
// and R(80) the position is 172 + 80 = 252, so W(10) puts 4 bytes at 252 to 255 and 6 from 172 on,
// which gives At(178).
Step At(int offset)
{
    return {Op::at, offset, 0, {}};
}
// One value serves for both indices because the scripts use this where the FIFO is empty. Sixteen
// writes and reads bring both back to 0, and one more pair moves them to 1.
Step Indices(int index)
{
    return {Op::indices, index, 0, {}};
}

// Repeats the sequence as a whole. times(16, {W(2, 2), R(2, 2)}) alternates and never holds more
// than one frame, while times(16, {W(1, 1)}) fills the table first.
std::vector<Step> times(int n, const std::vector<Step> &steps)
{
    std::vector<Step> all;
    for (int i = 0; i < n; i++)
        all.insert(all.end(), steps.begin(), steps.end());
    return all;
}

// Takes a by value so that it can be extended and returned without touching the caller's list.
std::vector<Step> then(std::vector<Step> a, const std::vector<Step> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The @ is the label the test gives its FIFO with name(), so that call has to come before the
// first step that traces. The spelling of these texts must match the traces letter for letter.
const std::string no_free_frame = "mf_write_frame() no free frame in fifo[@]";
// Lengths are printed as signed decimals, so a refused write of -1 is expected to say "Required -1
// bytes".
std::string no_free_space(int length)
{
    return "mf_write_frame() no free space in fifo[@]. Required " + std::to_string(length) +
           " bytes";
}
const std::string no_frames = "mf_read_frame() no frames in fifo [@]";
std::string short_buffer(int passed, int required)
{
    return "mf_read_frame() no enought mem passed [@]. Passed " + std::to_string(passed) +
           ", required " + std::to_string(required);
}

// Each case starts from a newly initialised FIFO, while the steps inside it build on each other:
// inserting or removing one shifts the positions and counts that later steps expect. The name
// becomes part of the test's name, so it must be unique and use letters, digits and underscores.
struct FramesCase {
    const char *name;
    std::vector<Step> steps;
};

// All in the channel's geometry: 256 bytes and 16 slots, so data_start 172, data_end 255 and a
// capacity of 84 bytes.
const std::vector<FramesCase> frames_cases = {
    {"full_by_slots",
     then(times(16, {W(1, 1)}), then({W(1, -1, {report, no_free_frame})},
                                     then(times(16, {R(1, 1)}), {R(1, -1, {report, no_frames})})))},
    {"full_by_bytes",
     {W(80, 80), W(4, 4), W(1, -1, {report, no_free_space(1)}), R(80, 80), W(1, 1), R(4, 4),
      R(1, 1)}},
    {"one_frame_fills_the_data_area", {W(84, 84), W(1, -1, {report, no_free_space(1)}), R(84, 84)}},
    {"a_frame_over_the_capacity_never_fits", {W(85, -1, {report, no_free_space(85)})}},
    {"negative_length",
     {W(-1, -1, {report, no_free_space(-1)}), W(INT_MIN, -1, {report, no_free_space(INT_MIN)})}},
    {"length_sum_does_not_wrap",
     {W(1, 1), W(INT_MAX, -1, {report, no_free_space(INT_MAX)}), R(1, 1)}},
    {"frame_ends_on_the_last_byte",
     {W(80, 80), R(80, 80), At(252), W(4, 4), At(172), W(10, 10), At(182), R(4, 4), R(10, 10)}},
    {"whole_area_frame_ends_on_the_last_byte", {W(84, 84), At(172), R(84, 84), W(5, 5), R(5, 5)}},
    {"frame_crosses_the_end",
     {W(80, 80), R(80, 80), W(10, 10), At(178), R(10, 10), W(78, 78), R(78, 78)}},
    {"frame_crosses_the_end_with_frames_before_it",
     {W(60, 60), W(20, 20), R(60, 60), W(30, 30), At(198), R(20, 20), R(30, 30)}},
    {"index_wrap", then(times(16, {W(2, 2), R(2, 2)}), {Indices(0), W(3, 3), R(3, 3), Indices(1)})},
    {"index_wrap_full_table", then(times(16, {W(1, 1)}), then(times(16, {R(1, 1)}), {Indices(0)}))},
    {"empty_frame_read",
     {W(0, 0), W(3, 3), R(10, 0, {report}), R(3, 3), R(3, -1, {report, no_frames})}},
    {"empty_frame_discarded", {W(0, 0), D(0, {report}), D(-1)}},
    {"empty_frames_take_slots_not_bytes",
     then(times(16, {W(0, 0)}), {W(0, -1, {report, no_free_frame})})},
    {"short_buffer_leaves_the_frame",
     {W(10, 10), R(9, -1, {report, short_buffer(9, 10)}), R(-1, -1, {report, short_buffer(-1, 10)}),
      R(0, -1, {report, short_buffer(0, 10)}), R(10, 10)}},
    {"short_buffer_for_the_oldest_only",
     {W(10, 10), W(2, 2), R(5, -1, {report, short_buffer(5, 10)}), R(200, 10), R(5, 2)}},
    {"read_empty", {R(10, -1, {report, no_frames})}},
    {"discard", {W(3, 3), W(5, 5), D(3), R(5, 5), D(-1), W(84, 84), D(84), W(84, 84)}},
    {"discard_empty_is_silent", {D(-1), W(1, 1), R(1, 1), D(-1)}},
};

class FifoFrames : public FifoTest, public ::testing::WithParamInterface<FramesCase>
{
};

// Interprets the script. The model changes by the result the script expects, not by the value
// returned, so a wrong return value does not bend the later expectations to fit it.
TEST_P(FifoFrames, StepsGiveTheirResultsBytesAndReports)
{
    Block<256> block;
    mf_fifo *fifo = in_kernel([&] { return mf_init(block.data(), 256, 16); });
    ASSERT_NE(fifo, nullptr);
    name(fifo, "@");
    // Taking the events here proves that mf_init was silent and leaves the list empty for step 0,
    // since events() hands over what was recorded since it was last called.
    ASSERT_THAT(events(), IsEmpty());

    // Contents of the frames the FIFO should hold, oldest at the front.
    std::deque<std::vector<unsigned char>> held;
    long long held_bytes = 0;
    // Raised for refused writes as well, so every write in a script asks for its bytes under a
    // number of its own.
    int serial = 0;
    int index = 0;
    for (const Step &step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        switch (step.op) {
        case Op::write: {
            // No more than the block could take: a longer frame is refused before any copy.
            std::vector<unsigned char> bytes = frame_bytes(++serial, std::min(step.arg, 256));
            // The data() of an empty vector may be null, and null data is reported even for an
            // empty frame. Any valid address will do when no bytes are copied.
            const unsigned char *data = bytes.empty() ? block.bytes : bytes.data();
            // The length passed is step.arg, not the size of the capped vector, so that INT_MAX
            // and INT_MIN reach the length check unchanged.
            EXPECT_EQ(in_kernel([&] { return mf_write_frame_fct(fifo, data, step.arg, nullptr); }),
                      step.result);
            if (step.result >= 0) {
                held.push_back(bytes);
                held_bytes += step.arg;
            }
            break;
        }
        case Op::read: {
            // Eight spare bytes filled with 0xEE follow the size that is passed on. They keep
            // buffer[step.result] in range when the frame fills the buffer, as in R(84, 84), and
            // give sizes of 0 and -1 a real address.
            std::vector<unsigned char> buffer(step.arg > 0 ? step.arg + 8 : 8, 0xEE);
            EXPECT_EQ(in_kernel([&] {
                          return mf_read_frame_fct(fifo, buffer.data(), step.arg, nullptr);
                      }),
                      step.result);
            // A result of 0 also takes a frame off: an empty frame is consumed, though it is
            // reported. Only -1 leaves the queue as it was, which is how a frame survives a buffer
            // that is too short.
            if (step.result >= 0) {
                // Stops the test here, because front() and pop_front() on an empty deque are
                // undefined.
                ASSERT_FALSE(held.empty());
                std::vector<unsigned char> expected = held.front();
                EXPECT_THAT(
                    std::vector<unsigned char>(buffer.begin(), buffer.begin() + step.result),
                    ElementsAreArray(expected));
                // Nothing past the frame is touched.
                EXPECT_EQ(buffer[step.result], 0xEE);
                held_bytes -= static_cast<long long>(expected.size());
                held.pop_front();
            }
            break;
        }
        // A discard hands out no bytes, so the returned length is compared and the contents are
        // dropped from the model unseen.
        case Op::discard:
            EXPECT_EQ(in_kernel([&] { return mf_dummyread_frame(fifo); }), step.result);
            if (step.result >= 0) {
                ASSERT_FALSE(held.empty());
                held_bytes -= static_cast<long long>(held.front().size());
                held.pop_front();
            }
            break;
        case Op::at:
            EXPECT_EQ(fifo->write_pos, static_cast<mf_ref>(step.arg));
            break;
        case Op::indices:
            EXPECT_EQ(fifo->write_index, step.arg);
            EXPECT_EQ(fifo->read_index, step.arg);
            break;
        }
        // These three checks follow every step, refused ones included, so a refusal that changed a
        // counter or traced something extra fails at the step that caused it.
        EXPECT_THAT(events(), ElementsAreArray(step.events));
        EXPECT_EQ(mf_frames_count(fifo), static_cast<int>(held.size()));
        EXPECT_EQ(mf_bytes_count(fifo), held_bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FifoFrames, ::testing::ValuesIn(frames_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The room and slot tests, on a FIFO of capacity 84 holding two frames of 40 bytes.
struct SpaceCase {
    const char *name;
    // Both queries have this signature, so one table can drive the two of them.
    int (*test)(const mf_fifo *, tolm_s32);
    int arg;
    int result;
};

// Two frames of 40 leave 84 - 80 = 4 bytes and 16 - 2 = 14 slots, so 4 and 14 are the last values
// that fit and 5 and 15 the first that do not. With INT_MAX, a 32-bit sum such as 80 + INT_MAX
// would turn negative and seem to fit; the answer must be 0.
const SpaceCase space_cases[] = {
    {"room_for_the_rest", mf_enought_frame_space, 4, 1},
    {"no_room_for_one_more", mf_enought_frame_space, 5, 0},
    {"empty_frame_fits", mf_enought_frame_space, 0, 1},
    {"negative_length_passes", mf_enought_frame_space, -5, 1},
    {"largest_length_does_not_wrap", mf_enought_frame_space, INT_MAX, 0},
    {"slots_for_the_rest", mf_enought_for_frames, 14, 1},
    {"no_slots_for_one_more", mf_enought_for_frames, 15, 0},
    {"zero_frames_fit", mf_enought_for_frames, 0, 1},
    {"negative_count_fits", mf_enought_for_frames, -3, 1},
    {"largest_count_does_not_wrap", mf_enought_for_frames, INT_MAX, 0},
};

class FifoSpace : public FifoTest, public ::testing::WithParamInterface<SpaceCase>
{
};

TEST_P(FifoSpace, AnswersForTheFramesHeld)
{
    const SpaceCase &c = GetParam();
    Block<256> block;
    mf_fifo *fifo = in_kernel([&] { return mf_init(block.data(), 256, 16); });
    std::vector<unsigned char> bytes = frame_bytes(1, 40);
    in_kernel([&] {
        mf_write_frame_fct(fifo, bytes.data(), 40, nullptr);
        mf_write_frame_fct(fifo, bytes.data(), 40, nullptr);
    });
    EXPECT_EQ(c.test(fifo, c.arg), c.result);
    // Covers the setup writes as well as the query: a "no" is an answer here, not a reported
    // error.
    EXPECT_THAT(events(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, FifoSpace, ::testing::ValuesIn(space_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Sixteen empty frames use up the table but none of the 84 data bytes, so the 0 for an empty frame
// can come from the slots alone. Asking for zero further frames still answers 1.
TEST_F(FifoTest, NoFrameFitsWhenEverySlotIsTaken)
{
    Block<256> block;
    mf_fifo *fifo = in_kernel([&] { return mf_init(block.data(), 256, 16); });
    in_kernel([&] {
        for (int i = 0; i < 16; i++)
            mf_write_frame_fct(fifo, block.bytes, 0, nullptr);
    });
    EXPECT_EQ(mf_enought_frame_space(fifo, 0), 0);
    EXPECT_EQ(mf_enought_for_frames(fifo, 1), 0);
    EXPECT_EQ(mf_enought_for_frames(fifo, 0), 1);
}

// The pieces a copy routine is handed, and what it returns: the FIFO never looks at the shortfall.
std::vector<unsigned long> pieces;
// A file-level flag because the copy routine is a plain function without a context argument. It
// outlives a test, so whoever sets it has to put it back.
bool copy_nothing = false;

// Follows the convention of returning the number of bytes not copied, so 0 means complete. The
// size is recorded before the flag is looked at, so a piece counts even when nothing is copied.
unsigned long recording_copy(void *dst, const void *src, unsigned long count)
{
    pieces.push_back(count);
    if (copy_nothing)
        return count;
    std::memcpy(dst, src, count);
    return 0;
}

struct PiecesCase {
    const char *name;
    // Moves the write position before the measured frame: {80} leaves it at 252, with 4 bytes to
    // the end, and {83} at 255, with a single byte.
    std::vector<int> before; // frames written and read back first, with memcpy
    int held;                // then a frame of this length, written with the copy routine
    std::vector<unsigned long> write_pieces;
    std::vector<unsigned long> read_pieces;
};

// Writes and reads differ when a frame ends exactly on byte 255: the write makes one call, the
// read a second one of 0 bytes. A frame of 10 starting at 252 is split 4 and 6 both ways.
const PiecesCase pieces_cases[] = {
    {"inside_the_area", {}, 10, {10}, {10}},
    {"ends_on_the_last_byte", {80}, 4, {4}, {4, 0}},
    {"fills_the_whole_area", {}, 84, {84}, {84, 0}},
    {"crosses_the_end", {80}, 10, {4, 6}, {4, 6}},
    {"starts_on_the_last_byte", {83}, 5, {1, 4}, {1, 4}},
    {"empty", {}, 0, {0}, {0}},
};

class FifoPieces : public FifoTest, public ::testing::WithParamInterface<PiecesCase>
{
};

TEST_P(FifoPieces, AFrameIsCopiedInAtMostTwoPieces)
{
    const PiecesCase &c = GetParam();
    Block<256> block;
    mf_fifo *fifo = in_kernel([&] { return mf_init(block.data(), 256, 16); });
    std::vector<unsigned char> scratch(84);
    // These frames pass no copy routine, so they move the position without adding to the recorded
    // pieces.
    in_kernel([&] {
        for (int length : c.before) {
            mf_write_frame_fct(fifo, scratch.data(), length, nullptr);
            mf_read_frame_fct(fifo, scratch.data(), 84, nullptr);
        }
    });

    std::vector<unsigned char> bytes = frame_bytes(7, c.held);
    std::vector<unsigned char> out(84, 0);
    pieces.clear();
    copy_nothing = false;
    EXPECT_EQ(in_kernel([&] {
                  // An empty frame borrows the scratch address, since its own vector may have a
                  // null data().
                  return mf_write_frame_fct(fifo, c.held ? bytes.data() : scratch.data(), c.held,
                                            recording_copy);
              }),
              c.held);
    EXPECT_THAT(pieces, ElementsAreArray(c.write_pieces));
    // Cleared between the two calls so that the read's pieces are compared on their own.
    pieces.clear();
    EXPECT_EQ(in_kernel([&] { return mf_read_frame_fct(fifo, out.data(), 84, recording_copy); }),
              c.held);
    EXPECT_THAT(pieces, ElementsAreArray(c.read_pieces));
    EXPECT_THAT(std::vector<unsigned char>(out.begin(), out.begin() + c.held),
                ElementsAreArray(bytes));
}

INSTANTIATE_TEST_SUITE_P(Cases, FifoPieces, ::testing::ValuesIn(pieces_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Both calls return the full length of 6 and the counts change as if the bytes had arrived,
// although the routine copied none.
TEST_F(FifoTest, ACopyRoutineShortfallStillMovesTheFrame)
{
    Block<256> block;
    mf_fifo *fifo = in_kernel([&] { return mf_init(block.data(), 256, 16); });
    std::vector<unsigned char> bytes = frame_bytes(1, 6);
    std::vector<unsigned char> out(6, 0);
    copy_nothing = true;
    EXPECT_EQ(in_kernel([&] { return mf_write_frame_fct(fifo, bytes.data(), 6, recording_copy); }),
              6);
    EXPECT_EQ(mf_frames_count(fifo), 1);
    EXPECT_EQ(in_kernel([&] { return mf_read_frame_fct(fifo, out.data(), 6, recording_copy); }), 6);
    copy_nothing = false;
    EXPECT_EQ(mf_frames_count(fifo), 0);
    EXPECT_EQ(mf_bytes_count(fifo), 0);
    EXPECT_THAT(events(), IsEmpty());
}

// A null FIFO is reported and refused. Null data or a null buffer is reported, and refused only
// where bytes would be copied: the checks before the copy run as usual, and an empty frame moves.
TEST_F(FifoTest, NullArgumentsAreReportedAndRefusedWhereBytesWouldMove)
{
    Block<256> block;
    mf_fifo *fifo = in_kernel([&] { return mf_init(block.data(), 256, 16); });
    name(fifo, "@");
    unsigned char byte = 1;
    // Stores one byte of value 1, so that the null buffer below meets a real frame and its
    // survival can be checked afterwards.
    in_kernel([&] { mf_write_frame_fct(fifo, &byte, 1, nullptr); });

    EXPECT_EQ(in_kernel([&] { return mf_write_frame_fct(nullptr, &byte, 1, nullptr); }), -1);
    EXPECT_EQ(in_kernel([&] { return mf_read_frame_fct(nullptr, &byte, 1, nullptr); }), -1);
    EXPECT_EQ(in_kernel([&] { return mf_dummyread_frame(nullptr); }), -1);
    EXPECT_THAT(events(), ElementsAre(report, report, report));
    // The four queries answer 0 for a null FIFO, the same as for an empty or full one; the report
    // is what tells them apart.
    EXPECT_EQ(in_kernel([] { return mf_frames_count(nullptr); }), 0);
    EXPECT_EQ(in_kernel([] { return mf_bytes_count(nullptr); }), 0);
    EXPECT_EQ(in_kernel([] { return mf_enought_frame_space(nullptr, 0); }), 0);
    EXPECT_EQ(in_kernel([] { return mf_enought_for_frames(nullptr, 0); }), 0);
    EXPECT_THAT(events(), ElementsAre(report, report, report, report));

    EXPECT_EQ(in_kernel([&] { return mf_write_frame_fct(fifo, nullptr, 1, nullptr); }), -1);
    // Ninety bytes exceed the capacity of 84, so this call gives two reports: one for the null
    // data, then one with its trace from the space check, which still runs.
    EXPECT_EQ(in_kernel([&] { return mf_write_frame_fct(fifo, nullptr, 90, nullptr); }), -1);
    EXPECT_EQ(in_kernel([&] { return mf_read_frame_fct(fifo, nullptr, 1, nullptr); }), -1);
    EXPECT_THAT(events(),
                ElementsAre(report, report, report,
                            "mf_write_frame() no free space in fifo[@]. Required 90 bytes",
                            report));
    // The three refused calls have left the stored frame and its byte in place.
    EXPECT_EQ(mf_frames_count(fifo), 1);
    EXPECT_EQ(mf_bytes_count(fifo), 1);

    unsigned char out = 0;
    EXPECT_EQ(in_kernel([&] { return mf_read_frame_fct(fifo, &out, 1, nullptr); }), 1);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(in_kernel([&] { return mf_write_frame_fct(fifo, nullptr, 0, nullptr); }), 0);
    EXPECT_EQ(in_kernel([&] { return mf_read_frame_fct(fifo, nullptr, 0, nullptr); }), 0);
    // The null data, the null buffer, and the empty entry.
    EXPECT_THAT(events(), ElementsAre(report, report, report));
    EXPECT_EQ(mf_frames_count(fifo), 0);
}

} // namespace
} // namespace fifo_test
