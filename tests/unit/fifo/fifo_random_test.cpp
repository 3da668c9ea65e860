// Long seeded sequences of writes, reads, discards and room tests against a plain queue of frames
// with a slot and a byte capacity: every result, every held frame's bytes and both counters agree
// after every step. TOLM_FIFO_SEED=N runs one seed alone.

#include "fifo_fixture.h"

#include <climits>
#include <cstdlib>
#include <deque>
#include <random>

namespace fifo_test
{
namespace
{

// What the FIFO promises, without its layout.
class QueueModel
{
  public:
    QueueModel(int slots, int capacity) : slots_(slots), capacity_(capacity) {}

    int write(const std::vector<unsigned char> &data, int length)
    {
        if (static_cast<int>(frames_.size()) >= slots_)
            return -1;
        if (length < 0 || bytes_ + length > capacity_)
            return -1;
        frames_.emplace_back(data.begin(), data.begin() + length);
        bytes_ += length;
        return length;
    }

    int read(int size, std::vector<unsigned char> &out)
    {
        if (frames_.empty())
            return -1;
        int length = static_cast<int>(frames_.front().size());
        if (size < length)
            return -1;
        out = frames_.front();
        return pop();
    }

    int discard() { return frames_.empty() ? -1 : pop(); }

    int has_room(int length) const
    {
        return static_cast<int>(frames_.size()) < slots_ && bytes_ + length <= capacity_;
    }

    const std::deque<std::vector<unsigned char>> &frames() const { return frames_; }
    long long bytes() const { return bytes_; }

  private:
    int pop()
    {
        int length = static_cast<int>(frames_.front().size());
        bytes_ -= length;
        frames_.pop_front();
        return length;
    }

    int slots_;
    long long capacity_;
    std::deque<std::vector<unsigned char>> frames_;
    long long bytes_ = 0;
};

struct Geometry {
    unsigned int size;
    int frames;
};

const Geometry geometries[] = {
    {256, 16},                // the message channel's: 84 bytes
    {100, 4},                 // 68 bytes, few slots
    {60, 1},                  // one slot of up to 8 bytes
    {44 + 8 * 30 + 16, 30},   // many slots, 16 bytes
    {44 + 8 * 64 + 1500, 64}, // room for frames over the staging buffer's size
};

constexpr int steps_per_seed = 5000;
constexpr unsigned int seeds_per_geometry = 4;

class FifoRandom : public FifoTest
{
  protected:
    // A length for a write or a read buffer: mostly within the capacity, sometimes a few bytes
    // outside it either way, rarely one of the extremes.
    static int pick_length(std::mt19937 &rng, int capacity)
    {
        unsigned int kind = rng() % 100;
        if (kind < 2)
            return rng() % 2 ? INT_MAX : INT_MIN;
        if (kind < 12)
            return static_cast<int>(rng() % (capacity + 8)) - 4;
        if (kind < 20)
            return 0;
        int half = capacity / 2 > 0 ? capacity / 2 : 1;
        return static_cast<int>(rng() % half) + 1;
    }

    // The frames held, oldest first, read from a copy of the block so the FIFO itself is left
    // alone; also checks the ring's bookkeeping.
    static std::deque<std::vector<unsigned char>> held(mf_fifo *fifo,
                                                       std::vector<unsigned char> &scratch)
    {
        std::deque<std::vector<unsigned char>> frames;
        mf_fifo *copy = reinterpret_cast<mf_fifo *>(scratch.data());
        copy->total_size = fifo->total_size;
        EXPECT_EQ(mf_direct_copy(copy, fifo, nullptr), static_cast<int>(fifo->total_size));
        EXPECT_GE(fifo->write_pos, fifo->data_start);
        EXPECT_LE(fifo->write_pos, fifo->data_end);
        EXPECT_EQ((fifo->read_index + mf_frames_count(fifo)) % fifo->max_frames, fifo->write_index);
        std::vector<unsigned char> buffer(fifo->total_size);
        while (mf_frames_count(copy) > 0) {
            int n =
                mf_read_frame_fct(copy, buffer.data(), static_cast<int>(buffer.size()), nullptr);
            frames.emplace_back(buffer.begin(), buffer.begin() + (n > 0 ? n : 0));
        }
        return frames;
    }

    void run(const Geometry &g, unsigned int seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(g.size) + " bytes, " +
                     std::to_string(g.frames) + " slots");
        std::mt19937 rng(seed);
        std::vector<unsigned char> block(g.size), scratch(g.size);
        // Reports are counted but not printed: the table tests show them.
        debug_level = 0;
        kernel::with_cpu([&] {
            mf_fifo *fifo = mf_init(block.data(), g.size, g.frames);
            ASSERT_NE(fifo, nullptr);
            const int capacity = fifo->data_capacity;
            QueueModel model(g.frames, capacity);
            for (int step = 0; step < steps_per_seed && !HasFailure(); step++) {
                SCOPED_TRACE("step " + std::to_string(step));
                unsigned int op = rng() % 100;
                int length = pick_length(rng, capacity);
                if (op < 45) {
                    std::vector<unsigned char> data(length > 0 && length <= capacity + 8 ? length
                                                                                         : 8);
                    for (unsigned char &byte : data)
                        byte = static_cast<unsigned char>(rng());
                    EXPECT_EQ(mf_write_frame_fct(fifo, data.data(), length, nullptr),
                              model.write(data, length));
                } else if (op < 80) {
                    // Most reads get a buffer that fits the oldest frame, some one that nearly
                    // does.
                    if (!model.frames().empty() && rng() % 4 != 0)
                        length = static_cast<int>(model.frames().front().size()) +
                                 static_cast<int>(rng() % 3) - 1;
                    // Room for any frame, whatever size the read claims.
                    std::vector<unsigned char> buffer(capacity + 8);
                    std::vector<unsigned char> expected;
                    int result = model.read(length, expected);
                    EXPECT_EQ(mf_read_frame_fct(fifo, buffer.data(), length, nullptr), result);
                    if (result >= 0) {
                        EXPECT_EQ(
                            std::vector<unsigned char>(buffer.begin(), buffer.begin() + result),
                            expected);
                    }
                } else if (op < 90) {
                    EXPECT_EQ(mf_dummyread_frame(fifo), model.discard());
                } else {
                    EXPECT_EQ(mf_enought_frame_space(fifo, length), model.has_room(length));
                }
                EXPECT_EQ(mf_frames_count(fifo), static_cast<int>(model.frames().size()));
                EXPECT_EQ(mf_bytes_count(fifo), model.bytes());
                EXPECT_EQ(held(fifo, scratch), model.frames());
            }
        });
    }
};

TEST_F(FifoRandom, AgreesWithAQueueOfFrames)
{
    if (const char *only = std::getenv("TOLM_FIFO_SEED")) {
        for (const Geometry &g : geometries)
            run(g, static_cast<unsigned int>(std::strtoul(only, nullptr, 0)));
        return;
    }
    unsigned int seed = 1;
    for (const Geometry &g : geometries)
        for (unsigned int i = 0; i < seeds_per_geometry; i++)
            run(g, seed++);
}

} // namespace
} // namespace fifo_test
