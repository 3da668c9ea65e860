// The scheduler's mutex: one holder at a time among threads that contend for it, each of them
// getting it in the end, also after sleeping on it.

#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/park.h"

namespace
{

TEST(HostMutex, OneHolderAtATimeAndEveryWaiterGetsItInTheEnd)
{
    constexpr int threads = 8;
    constexpr int rounds = 5000;
    kernel::host::Mutex mutex;
    long count = 0;
    int inside = 0;
    bool overlapped = false;
    std::vector<std::thread> all;
    for (int t = 0; t < threads; t++)
        all.emplace_back([&] {
            for (int i = 0; i < rounds; i++) {
                std::lock_guard<kernel::host::Mutex> hold(mutex);
                overlapped |= ++inside != 1;
                count++;
                // Now and then a long hold: the others spin out and sleep on the mutex.
                if (i % 500 == 0)
                    for (int y = 0; y < 20; y++)
                        std::this_thread::yield();
                inside--;
            }
        });
    for (std::thread &t : all)
        t.join();
    EXPECT_EQ(count, static_cast<long>(threads) * rounds);
    EXPECT_FALSE(overlapped);
}

} // namespace
