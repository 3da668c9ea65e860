/*
 * Runs the kernel's user-memory functions inside an emulated process and checks both what they
 * return and what they leave in memory. Tests lay out user pages with emu::map, fill and inspect
 * them with emu::poke and emu::peek, and run kernel code through syscall_in, which gives the
 * result, or start_syscall, which gives a job that may still be asleep. The later tests register a
 * page for user faults, so that a copy sleeps until the test resolves the fault, fails it or
 * unmaps the page. Those that go through start_copy share one semaphore, which must be initialised
 * inside a syscall first.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <emu/memory.h>
#include "kernel_test.h"
#include "linux/errno.h"
#include "linux/sched.h"
#include "linux/semaphore.h"
#include "linux/uaccess.h"

// User memory: access_ok, the user copies, and user-fault regions.

namespace
{

using namespace kernel;

// Goes through uintptr_t so that an emulated address, which may be narrower than a host pointer,
// widens without a sign or size surprise.
void __user *user_ptr(emu::UserAddr a)
{
    return reinterpret_cast<void __user *>(static_cast<std::uintptr_t>(a));
}

class UserMemory : public KernelTest
{
  protected:
    void SetUp() override
    {
        // The base fixture has to be set up before a process can be spawned on it.
        KernelTest::SetUp();
        pid = emu::spawn("user");
    }

    // Two pages at a fixed place; the first with prot, the next one with next_prot (or unmapped).
    emu::UserAddr two_pages(unsigned prot, int next_prot)
    {
        // A successful map returns the address itself. EXPECT is used because gtest's ASSERT
        // macros cannot appear in a function that returns a value.
        EXPECT_EQ(emu::map(pid, base, emu::page_size, prot, emu::map_fixed), long(base));
        // A negative next_prot leaves a hole after the first page. That is not the same as
        // prot_none, which maps the page but denies access, and the copy table covers both.
        if (next_prot >= 0) {
            EXPECT_EQ(emu::map(pid, base + emu::page_size, emu::page_size,
                               static_cast<unsigned>(next_prot), emu::map_fixed),
                      long(base + emu::page_size));
        }
        return base;
    }

    // Page-aligned, as map_fixed demands, and well below the 0x80000000 limit of user space.
    static constexpr emu::UserAddr base = 0x10000000;
    emu::Pid pid = 0;
};

TEST_F(UserMemory, AccessOkIsTheMips32RangeTest)
{
    struct Case {
        unsigned long addr, size;
        bool ok;
    };
    // The last address plus the size must stay below 0x80000000: 0x7ffffff0 + 0xf gives 0x7fffffff
    // and passes, one byte more fails. A zero size does not excuse a start address at the limit.
    // In the last row 0x10 + 0xfffffff0 wraps to 0 in 32 bits, so testing the sum alone would let
    // it through.
    const Case cases[] = {
        {0x1000, 0x10, true},      {0, 0, true},           {0x7ffffff0, 0xf, true},
        {0x7ffffff0, 0x10, false}, // ends exactly at 0x80000000
        {0x7fffffff, 1, false},    {0x80000000, 0, false}, {0x80001000, 4, false},
        {0, 0x80000000, false},    {0xffffffff, 1, false}, {0x10, 0xfffffff0, false},
    };
    for (const Case &c : cases) {
        unsigned long addr = c.addr, size = c.size;
        emu::Outcome o = syscall_in(
            pid, [addr, size] { return static_cast<long>(access_ok(VERIFY_WRITE, addr, size)); });
        EXPECT_EQ(o.value != 0, c.ok) << std::hex << c.addr << " + " << c.size;
    }
    int on_the_host_stack = 0;
    std::uintptr_t host = reinterpret_cast<std::uintptr_t>(&on_the_host_stack);
    emu::Outcome o =
        syscall_in(pid, [host] { return static_cast<long>(access_ok(VERIFY_READ, host, 4)); });
    // On a 32-bit host a stack address may fall below 0x80000000 and pass for a user address, so
    // the result is only checked where pointers have 64 bits.
    if (sizeof(void *) == 8) {
        EXPECT_EQ(o.value, 0) << "a 64-bit host address is no user address";
    }
}

// One layout of two pages and the outcome of a copy in each direction. The outcomes are the bytes
// left over, as the copy functions return them, not the bytes copied: 100 bytes from offset 4056
// have 40 in the first page, so 60 are left if the second is out of reach.
struct CopyCase {
    const char *name;
    unsigned first_prot;
    int second_prot; // -1: unmapped
    unsigned offset; // into the first page
    unsigned length;
    unsigned long not_copied_to_user;
    unsigned long not_copied_from_user;
};

void PrintTo(const CopyCase &c, std::ostream *os)
{
    *os << c.name;
}

class Copies : public UserMemory, public testing::WithParamInterface<CopyCase>
{
};

TEST_P(Copies, StopAtTheFirstBadByte)
{
    const CopyCase &c = GetParam();
    emu::UserAddr a = two_pages(c.first_prot, c.second_prot) + c.offset;
    std::vector<std::uint8_t> pattern(c.length);
    for (unsigned i = 0; i < c.length; i++)
        pattern[i] = static_cast<std::uint8_t>(i + 1);

    // The kernel copies from its own vector, so pattern stays an independent reference for the
    // comparison below.
    std::vector<std::uint8_t> source = pattern;
    emu::Outcome to = syscall_in(pid, [a, &source] {
        return static_cast<long>(copy_to_user(user_ptr(a), source.data(), source.size()));
    });
    EXPECT_EQ(to.value, long(c.not_copied_to_user));
    std::size_t written = c.length - c.not_copied_to_user;
    // With nothing written there is nothing to compare, and the page may not even be readable, as
    // with prot_none.
    if (written) {
        std::vector<std::uint8_t> seen(written);
        ASSERT_EQ(emu::peek(pid, a, seen.data(), written), long(written));
        EXPECT_TRUE(std::equal(seen.begin(), seen.end(), pattern.begin()));
    }

    // Refills the part in the first page for the read back. A page without write permission would
    // refuse the poke, and the copy from it is judged by its count and its zeroed tail, not by its
    // contents.
    if (c.first_prot & emu::prot_write)
        emu::poke(pid, a, pattern.data(),
                  std::min<std::size_t>(c.length, emu::page_size - c.offset));
    // Filled with a value other than zero, so that a tail the copy zeroed can be told from one it
    // never touched.
    std::vector<std::uint8_t> into(c.length, 0xee);
    emu::Outcome from = syscall_in(pid, [a, &into] {
        return static_cast<long>(copy_from_user(into.data(), user_ptr(a), into.size()));
    });
    EXPECT_EQ(from.value, long(c.not_copied_from_user));
    std::size_t read = c.length - c.not_copied_from_user;
    // With 60 of 100 bytes not copied, this checks bytes 40 to 99. A full copy leaves the loop
    // empty.
    for (std::size_t i = read; i < c.length; i++)
        ASSERT_EQ(into[i], 0) << "byte " << i << " not copied must be zeroed";
}

constexpr unsigned rw = emu::prot_read | emu::prot_write;

// The rows at offset 4000 split as 96 + 104 bytes, those at 4056 as 40 + 60. A read-only second
// page stops only the copy to the user, so the two counts differ there. A page mapped with write
// permission alone can still be read.
INSTANTIATE_TEST_SUITE_P(
    Table, Copies,
    testing::Values(CopyCase{"within_a_page", rw, -1, 100, 200, 0, 0},
                    CopyCase{"across_two_pages", rw, int(rw), 4000, 200, 0, 0},
                    CopyCase{"into_an_unmapped_page", rw, -1, 4056, 100, 60, 60},
                    CopyCase{"into_a_protected_page", rw, int(emu::prot_none), 4056, 100, 60, 60},
                    CopyCase{"onto_a_read_only_page", rw, int(emu::prot_read), 4056, 100, 60, 0},
                    CopyCase{"read_only_first_page", emu::prot_read, int(rw), 0, 16, 16, 0},
                    CopyCase{"write_only_is_readable", emu::prot_write, -1, 0, 16, 0, 0},
                    CopyCase{"none_at_all", emu::prot_none, -1, 0, 16, 16, 16}),
    [](const testing::TestParamInfo<CopyCase> &info) { return std::string(info.param.name); });

TEST_F(UserMemory, KernelAddressesAreRefused)
{
    two_pages(rw, -1);
    struct Case {
        std::uintptr_t addr;
        unsigned long n;
    };
    // The last row starts below the limit but its four bytes end at 0x80000002, so the range as a
    // whole is refused.
    const Case cases[] = {{0x80000000, 4}, {0x80001000, 4}, {0xfffffffc, 4}, {0x7ffffffe, 4}};
    for (const Case &c : cases) {
        std::uintptr_t addr = c.addr;
        unsigned long n = c.n;
        emu::Outcome o = syscall_in(pid, [addr, n] {
            char k[8] = "kernel";
            void __user *u = reinterpret_cast<void __user *>(addr);
            unsigned long to = copy_to_user(u, k, n);
            // The count is held to the size of k, since this direction writes into the kernel
            // buffer.
            unsigned long from = copy_from_user(k, u, n > 8 ? 8 : n);
            unsigned long cleared = clear_user(u, n);
            // The whole count must come back from all three calls; a single partial success turns
            // the result to 0.
            return long(to == n && from == (n > 8 ? 8 : n) && cleared == n);
        });
        EXPECT_EQ(o.value, 1) << std::hex << c.addr;
    }
}

TEST_F(UserMemory, NullIsNeverMapped)
{
    // With map_fixed, address 0 is a real request for page zero and is denied. Without the flag, 0
    // leaves the choice of address to the kernel, as later tests use it.
    EXPECT_EQ(emu::map(pid, 0, emu::page_size, rw, emu::map_fixed), -EPERM);
    emu::Outcome o = syscall_in(pid, [] {
        int v = 1;
        return static_cast<long>(put_user(v, static_cast<int __user *>(nullptr)));
    });
    EXPECT_EQ(o.value, -EFAULT);
}

TEST_F(UserMemory, ClearUserGetUserAndPutUserStopAtUnmappedMemory)
{
    emu::UserAddr a = two_pages(rw, -1);
    std::vector<std::uint8_t> ones(64, 1);
    // The last 64 bytes of the page start as ones, so that the half cleared by clear_user stands
    // out from the half before it.
    emu::poke(pid, a + emu::page_size - 64, ones.data(), ones.size());
    emu::Outcome o = syscall_in(pid, [a] {
        unsigned long left = clear_user(user_ptr(a + emu::page_size - 32), 64);
        int v = 0;
        // The int starts two bytes before the page's end, so its second half lies in unmapped
        // memory and the whole read faults.
        int fault = get_user(v, static_cast<int __user *>(user_ptr(a + emu::page_size - 2)));
        int put = put_user(0x01020304, static_cast<int __user *>(user_ptr(a)));
        (void)v;
        // Packs three results into one number: 32 bytes left, an EFAULT of 14 and a put of 0 give
        // 321400. Any other outcome changes the sum.
        return long(left) * 10000 + (-fault) * 100 + put;
    });
    EXPECT_EQ(o.value, 32 * 10000 + EFAULT * 100);
    std::uint8_t seen[64];
    emu::peek(pid, a + emu::page_size - 64, seen, sizeof seen);
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(seen[i], i < 32 ? 1 : 0) << i;
    std::uint8_t word[4];
    emu::peek(pid, a, word, 4);
    std::uint32_t value;
    std::memcpy(&value, word, 4);
    EXPECT_EQ(value, 0x01020304u); // in the board's own byte order
}

TEST_F(UserMemory, StrncpyFromUserStopsAtTheTerminatorOrTheCount)
{
    emu::UserAddr a = two_pages(rw, -1);
    const char text[] = "tolm";
    emu::poke(pid, a, text, sizeof text);
    // Has no terminator and is placed in the last three bytes of the page, so that a fourth byte
    // would come from unmapped memory.
    const char unterminated[] = {'a', 'b', 'c'};
    emu::poke(pid, a + emu::page_size - 3, unterminated, sizeof unterminated);
    struct Case {
        emu::UserAddr addr;
        long count;
        long result;
    };
    // The result is the length without the terminator, or the count if that is reached first. At
    // the page's end a count of 3 succeeds because the next byte is never needed, while a count of
    // 8 runs into the hole and fails outright instead of returning 3.
    const Case cases[] = {{a, 16, 4},
                          {a, 4, 4},
                          {a, 2, 2},
                          {a + emu::page_size - 3, 3, 3},
                          {a + emu::page_size - 3, 8, -EFAULT},
                          {0x80000000, 8, -EFAULT}};
    for (const Case &c : cases) {
        emu::UserAddr addr = c.addr;
        long count = c.count;
        emu::Outcome o = syscall_in(pid, [addr, count] {
            char buf[16];
            return strncpy_from_user(buf, static_cast<const char __user *>(user_ptr(addr)), count);
        });
        EXPECT_EQ(o.value, c.result) << std::hex << c.addr << " " << std::dec << c.count;
    }
}

TEST_F(UserMemory, MapProtectAndUnmapCheckTheirArgumentsAndTakeEffect)
{
    struct Case {
        emu::UserAddr addr;
        std::size_t len;
        unsigned prot;
        unsigned flags;
        long result; // -errno, or 1: any address the kernel chose
    };
    // The second row also prepares the two pages that the unmap and protect checks below work on,
    // so it must stay and succeed. A length need not be a multiple of the page size, but a fixed
    // address must be aligned and a length of 0 is refused. The highest page that can be mapped
    // starts at 0x7fff7000.
    const Case cases[] = {
        {0, 100, rw, 0, 1},
        {0x20000000, 8192, rw, emu::map_fixed, 0x20000000},
        {0x20000100, 4096, rw, emu::map_fixed, -EINVAL},
        {0x20000000, 0, rw, emu::map_fixed, -EINVAL},
        {0x7fff7000, 4096, rw, emu::map_fixed, 0x7fff7000},
        {0x7fff8000, 4096, rw, emu::map_fixed, -ENOMEM},
        {0x1000, 4096, 8, 0, -EINVAL},
        {0x1000, 4096, rw, 4, -EINVAL},
    };
    for (const Case &c : cases) {
        long r = emu::map(pid, c.addr, c.len, c.prot, c.flags);
        // 1 can stand for any address because a real result is page-aligned.
        if (c.result == 1) {
            EXPECT_GT(r, 0);
            EXPECT_EQ(r % long(emu::page_size), 0);
        } else {
            EXPECT_EQ(r, c.result) << std::hex << c.addr;
        }
    }
    EXPECT_EQ(emu::map(pid + 50, 0, 4096, rw), -ESRCH);
    EXPECT_EQ(emu::protect(pid, 0x30000000, 4096, rw), -ENOMEM);
    // Unmaps only the first of two pages mapped together; the pokes below show that the second one
    // survives.
    EXPECT_EQ(emu::unmap(pid, 0x20000000, 4096), 0);
    char byte = 1;
    EXPECT_EQ(emu::poke(pid, 0x20000000, &byte, 1), -EFAULT);
    EXPECT_EQ(emu::poke(pid, 0x20001000, &byte, 1), 1);
    EXPECT_EQ(emu::protect(pid, 0x20001000, 4096, emu::prot_read), 0);
    EXPECT_EQ(emu::poke(pid, 0x20001000, &byte, 1), -EFAULT);
    EXPECT_EQ(emu::peek(pid, 0x20001000, &byte, 1), 1);
}

TEST_F(UserMemory, KernelChosenAddressesDoNotOverlap)
{
    long a = emu::map(pid, 0, 3 * emu::page_size, rw);
    long b = emu::map(pid, 0, emu::page_size, rw);
    // A negative error code could satisfy the overlap test by accident, so both results are
    // checked first.
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_TRUE(b >= a + 3 * long(emu::page_size) || b + long(emu::page_size) <= a);
}

// Global because kernel code of different processes takes it. Each test that calls start_copy sets
// it to 1 beforehand, which also clears whatever an earlier test left.
struct semaphore lock;

class UserFaults : public UserMemory
{
  protected:
    // A reader holds a semaphore while it copies from a user-fault page into the kernel.
    emu::Job start_copy(emu::UserAddr from, unsigned n, std::vector<char> *into)
    {
        // The job writes through into after this function has returned, so the caller's vector
        // must outlive the job. The '?' fill tells untouched bytes from copied and from zeroed
        // ones.
        return start_syscall(pid, [from, n, into] {
            down(&lock);
            into->assign(n, '?');
            unsigned long left = copy_from_user(into->data(), user_ptr(from), n);
            up(&lock);
            return static_cast<long>(left);
        });
    }
};

TEST_F(UserFaults, CopySleepsHoldingItsLocksUntilResolved)
{
    emu::UserAddr a = two_pages(rw, int(rw));
    emu::poke(pid, a + emu::page_size - 4, "head", 4);
    // Only the second page is registered, so the four bytes of "head" copy at once and the copy
    // then stops at the page boundary.
    ASSERT_EQ(emu::register_user_faults(pid, a + emu::page_size, emu::page_size), 0);
    emu::Pid other = emu::spawn("other");
    syscall_in(other, [] {
        sema_init(&lock, 1);
        return 0L;
    });

    std::vector<char> into;
    emu::Job copy = start_copy(a + emu::page_size - 4, 8, &into);
    emu::settle();
    ASSERT_FALSE(copy.finished());
    // 'D' is uninterruptible sleep: a signal does not end the wait.
    EXPECT_EQ(state_of(pid), 'D');
    std::vector<emu::UserFault> faults = emu::pending_user_faults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].pid, pid);
    EXPECT_EQ(faults[0].addr, a + emu::page_size);
    EXPECT_FALSE(faults[0].write);

    // The semaphore stays held across the fault.
    emu::Job contender = start_syscall(other, [] {
        // The two return values tell an interrupted wait from one that got the semaphore.
        if (down_interruptible(&lock))
            return -1L;
        up(&lock);
        return 7L;
    });
    emu::settle();
    EXPECT_FALSE(contender.finished());

    char tail[emu::page_size] = "tail";
    // Any address in the page names the fault. The data still lands at the page's start, not at
    // offset 100, as the copy reading "tail" from there shows.
    EXPECT_EQ(emu::resolve_user_fault(pid, a + emu::page_size + 100, tail, 4), 0);
    EXPECT_EQ(copy.wait().value, 0);
    EXPECT_EQ(std::string(into.begin(), into.end()), "headtail");
    EXPECT_EQ(contender.wait().value, 7);
    EXPECT_TRUE(emu::pending_user_faults().empty());
    // The fault is gone once resolved, so a second answer finds nothing to act on.
    EXPECT_EQ(emu::resolve_user_fault(pid, a + emu::page_size, nullptr, 0), -ENOENT);
}

TEST_F(UserFaults, FailedFaultStopsTheCopyThere)
{
    emu::UserAddr a = two_pages(rw, int(rw));
    emu::poke(pid, a + emu::page_size - 4, "head", 4);
    emu::register_user_faults(pid, a + emu::page_size, emu::page_size);
    syscall_in(pid, [] {
        sema_init(&lock, 1);
        return 0L;
    });
    std::vector<char> into;
    emu::Job copy = start_copy(a + emu::page_size - 4, 8, &into);
    emu::settle();
    EXPECT_EQ(emu::fail_user_fault(pid, a + emu::page_size + 8), 0);
    // The four bytes from the first page count as copied; the other four are left and, as the
    // check of into[4] shows, zeroed.
    EXPECT_EQ(copy.wait().value, 4);
    EXPECT_EQ(std::string(into.begin(), into.begin() + 4), "head");
    EXPECT_EQ(into[4], '\0');
    EXPECT_EQ(emu::fail_user_fault(pid, a + emu::page_size), -ENOENT);
    // The page is still missing: user-mode access fails, the next copy waits again.
    char byte;
    EXPECT_EQ(emu::peek(pid, a + emu::page_size, &byte, 1), -EFAULT);
}

TEST_F(UserFaults, WritesToUserMemoryFaultToo)
{
    emu::UserAddr a = two_pages(rw, -1);
    emu::register_user_faults(pid, a, emu::page_size);
    emu::Job copy = start_syscall(
        pid, [a] { return static_cast<long>(copy_to_user(user_ptr(a + 10), "abc", 3)); });
    emu::settle();
    std::vector<emu::UserFault> faults = emu::pending_user_faults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_TRUE(faults[0].write);
    // The fault reports the exact address that was written, not the start of its page.
    EXPECT_EQ(faults[0].addr, a + 10);
    EXPECT_EQ(emu::resolve_user_fault(pid, a), 0);
    EXPECT_EQ(copy.wait().value, 0);
    char seen[3];
    emu::peek(pid, a + 10, seen, 3);
    EXPECT_EQ(std::string(seen, 3), "abc");
}

TEST_F(UserFaults, UnmappingTheWaitedPageFailsTheCopy)
{
    emu::UserAddr a = two_pages(rw, -1);
    emu::register_user_faults(pid, a, emu::page_size);
    std::vector<char> into;
    syscall_in(pid, [] {
        sema_init(&lock, 1);
        return 0L;
    });
    emu::Job copy = start_copy(a, 4, &into);
    emu::settle();
    // Removing the page must wake the sleeper too, or the wait below would never end. No byte was
    // copied, so all 4 are left.
    EXPECT_EQ(emu::unmap(pid, a, emu::page_size), 0);
    EXPECT_EQ(copy.wait().value, 4);
}

} // namespace
