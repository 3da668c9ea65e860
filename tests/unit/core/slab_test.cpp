/*
 * Allocates and frees kernel memory in the name of chosen modules, then checks the per-owner
 * accounting and which allocations a requested failure hits. Allocations happen inside system
 * calls, whose single long result carries the findings out. The accounting and the log are read
 * from outside, between calls.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <emu/faults.h>
#include "mm/slab.h"
#include "kernel_test.h"
#include "linux/module.h"
#include "linux/slab.h"

// kmalloc and kfree: accounting per owner module, failure injection.

namespace
{

using namespace kernel;

// The accounting tells owners apart by the address of these structs, failure injection by their
// name.
struct module tolm_module = {"tolm", nullptr};
struct module board_module = {"board", nullptr};

// Names the owner explicitly, so one test can allocate for several modules. A null owner stands
// for the kernel itself.
void *alloc_for(struct module *owner, size_t size, gfp_t flags = GFP_KERNEL)
{
    return __kmalloc_owned(size, flags, owner);
}

using Slab = KernelTest;

TEST_F(Slab, CountsLiveBlocksPerOwner)
{
    emu::Pid p = emu::spawn("insmod");
    // Static so that the lambdas below can use it without a capture, and so that it keeps its
    // values from one system call to the next.
    static void *blocks[3];
    syscall_in(p, [] {
        blocks[0] = alloc_for(&tolm_module, 84);
        blocks[1] = alloc_for(&tolm_module, 16);
        blocks[2] = alloc_for(&board_module, 8);
        return 0L;
    });
    EXPECT_EQ(slab_live_blocks(&tolm_module), 2u);
    EXPECT_EQ(slab_live_blocks(&board_module), 1u);
    std::vector<SlabBlock> listed = slab_blocks(&tolm_module);
    ASSERT_EQ(listed.size(), 2u);
    // Blocks are listed in the order they were allocated, with the size asked for: 84, not a
    // rounded one.
    EXPECT_EQ(listed[0].block, blocks[0]);
    EXPECT_EQ(listed[0].size, 84u);
    EXPECT_EQ(listed[1].block, blocks[1]);

    syscall_in(p, [] {
        kfree(blocks[0]);
        return 0L;
    });
    EXPECT_EQ(slab_live_blocks(&tolm_module), 1u);
    // Returns how many blocks it freed: just the one of 16 bytes, since blocks[0] is gone already.
    // The board's block is left alone and has to be freed separately.
    EXPECT_EQ(slab_free_all(&tolm_module), 1u);
    EXPECT_EQ(slab_live_blocks(&tolm_module), 0u);
    EXPECT_EQ(slab_live_blocks(&board_module), 1u);
    syscall_in(p, [] {
        kfree(blocks[2]);
        return 0L;
    });
}

TEST_F(Slab, KzallocZeroesAndOnlyAnOversizedRequestFails)
{
    emu::Pid p = emu::spawn("p");
    emu::Outcome o = syscall_in(p, [] {
        auto *z = static_cast<unsigned char *>(kzalloc(64, GFP_KERNEL));
        bool zeroed = true;
        for (int i = 0; i < 64; i++)
            zeroed = zeroed && z[i] == 0;
        // The size must be read while the block is still allocated.
        long size = static_cast<long>(ksize(z));
        kfree(z);
        void *empty = kmalloc(0, GFP_KERNEL);
        void *huge = kmalloc(size_t(64) << 20, GFP_KERNEL);
        kfree(empty);
        kfree(nullptr);
        // Packs four answers into one number: 1000 for zeroed memory, 64 for the size, 100 because
        // a request for 0 bytes gives a non-null pointer. A successful 64 MiB request would add
        // 10000.
        return long(zeroed) * 1000 + size + (empty != nullptr ? 100 : 0) + (huge ? 10000 : 0);
    });
    EXPECT_EQ(o.value, 1000 + 64 + 100);
    EXPECT_TRUE(bug_reports().empty());
}

TEST_F(Slab, AnInjectedFailureHitsTheNthAllocationOfItsModule)
{
    struct Case {
        const char *name;
        // Counts from 1, and only allocations whose owner matches the module field.
        unsigned long nth;
        const char *module; // "" any
        // Owners of the successive allocations. fails[i] is the expected outcome of callers[i].
        std::vector<struct module *> callers;
        std::vector<bool> fails;
    };
    // In second_of_tolm the board's call is not counted, so the third call is tolm's second and
    // fails. In the_kernels_own the first null owner is the first match.
    const Case cases[] = {
        {"next", 1, "", {&tolm_module, &tolm_module}, {true, false}},
        {"third",
         3,
         "",
         {&tolm_module, &board_module, &tolm_module, &tolm_module},
         {false, false, true, false}},
        {"second_of_tolm",
         2,
         "tolm",
         {&tolm_module, &board_module, &tolm_module, &board_module},
         {false, false, true, false}},
        {"the_kernels_own", 1, "kernel", {&tolm_module, nullptr, nullptr}, {false, true, false}},
    };
    for (const Case &c : cases) {
        // A fresh boot for each row, so the failure count starts at 0 and no earlier injection is
        // left.
        emu::boot();
        emu::Pid p = emu::spawn("p");
        emu::fail_kmalloc_nth(c.nth, c.module);
        // Taken after the boot, so log_since returns only what the allocations print.
        std::uint64_t mark = emu::log_mark();
        for (std::size_t i = 0; i < c.callers.size(); i++) {
            struct module *owner = c.callers[i];
            emu::Outcome o = syscall_in(p, [owner] {
                void *b = alloc_for(owner, 32);
                kfree(b);
                return long(b == nullptr);
            });
            EXPECT_EQ(o.value != 0, c.fails[i]) << c.name << " call " << i + 1;
        }
        EXPECT_EQ(emu::injected_kmalloc_failures(), 1u) << c.name;
        std::vector<emu::LogLine> lines = emu::log_since(mark);
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].text, "FAULT_INJECTION: forcing a failure.");
        EXPECT_EQ(lines[0].level, 5);
    }
}

// All three injections count the same allocations from the moment they are set: the first two
// calls fail and the third passes. Clearing removes the one waiting for call four, which gives
// "FF..".
TEST_F(Slab, InjectionsFireEachAtItsTurnUntilCleared)
{
    emu::Pid p = emu::spawn("p");
    emu::fail_kmalloc_next();
    emu::fail_kmalloc_nth(2);
    emu::fail_kmalloc_nth(4);
    std::string failed;
    for (int i = 0; i < 3; i++) {
        emu::Outcome o = syscall_in(p, [] {
            void *b = kmalloc(8, GFP_ATOMIC);
            kfree(b);
            return long(b == nullptr);
        });
        failed += o.value ? 'F' : '.';
    }
    emu::clear_kmalloc_failures();
    emu::Outcome o = syscall_in(p, [] {
        void *b = kmalloc(8, GFP_ATOMIC);
        kfree(b);
        return long(b == nullptr);
    });
    failed += o.value ? 'F' : '.';
    EXPECT_EQ(failed, "FF..");
}

} // namespace
