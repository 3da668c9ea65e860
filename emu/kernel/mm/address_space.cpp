/*
 * Models the user memory of processes as maps from page number to UserPage, with page contents
 * allocated on first use. The mm_ functions change a map, and kernel copies run through
 * copy_pages(), which can sleep in wait_for_fault() on a page marked missing. Resolving or failing
 * the fault, or unmapping the page, sets the state of the PendingFault and wakes the sleeper. The
 * process_ and user_fault functions are the host's way in: they enter through with_cpu() and find
 * the process by pid, while the mm_ and user_ copy functions expect the CPU to be held already.
 */
#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "kernel/cpu.h"
#include "mm/address_space.h"
#include "kernel/sched.h"
#include "linux/errno.h"
#include "linux/sched.h"
#include "linux/string.h"

namespace kernel
{

namespace
{

// The lowest address a mapping may have: the first page stays unmapped, so null is never valid.
constexpr std::uint32_t mmap_min_addr = user_page_size;
// One past the highest page number a mapping may use.
constexpr std::uint32_t page_count_max = task_size / user_page_size;

// One sleeping access. It lives on the stack of wait_for_fault(), which links it into pending()
// and takes it out again; others only change its state, once, away from waiting.
struct PendingFault {
    Task *task;
    AddressSpace *mm;
    std::uint32_t addr;
    bool write;
    enum { waiting, resolved, failed } state;
};

// Accesses waiting on user faults, oldest first; guarded by the CPU.
std::list<PendingFault *> &pending()
{
    // Never destroyed, so the list stays usable while other statics are torn down at exit.
    static auto *l = new std::list<PendingFault *>;
    return *l;
}

std::uint32_t page_of(std::uint32_t addr)
{
    return addr / user_page_size;
}

bool aligned(std::uint32_t addr)
{
    return addr % user_page_size == 0;
}

// The pages a length covers, or 0 when it is 0 or longer than any address space.
std::uint32_t pages_for(std::size_t len)
{
    if (len == 0 || len > std::size_t(task_size))
        return 0;
    // Rounds up: one byte more than a page takes two. The limit above keeps the result within 32
    // bits.
    return static_cast<std::uint32_t>((len + user_page_size - 1) / user_page_size);
}

bool range_free(const AddressSpace &mm, std::uint32_t first, std::uint32_t count)
{
    // The first mapped page at or after first decides: the range is free if there is none or it
    // lies past the end.
    auto it = mm.pages.lower_bound(first);
    return it == mm.pages.end() || it->first >= first + count;
}

bool range_mapped(const AddressSpace &mm, std::uint32_t first, std::uint32_t count)
{
    for (std::uint32_t p = first; p < first + count; p++)
        if (!mm.pages.count(p))
            return false;
    return true;
}

// The first free run of pages from first up to (not including) end, or 0.
std::uint32_t find_room(const AddressSpace &mm, std::uint32_t first, std::uint32_t end,
                        std::uint32_t count)
{
    std::uint32_t page = first;
    while (page + count <= end) {
        auto it = mm.pages.lower_bound(page);
        if (it == mm.pages.end() || it->first >= page + count)
            return page;
        // No run can include the page in the way, so the search resumes behind it. Looking for 3
        // pages from 10 with 11 mapped, it goes on at 12 and returns that if 12 to 14 are free.
        page = it->first + 1;
    }
    // Page 0 lies below mmap_min_addr and is never mapped, so 0 can stand for no room.
    return 0;
}

// Settles all waiting faults on the given pages, as several tasks may wait for the same one. The
// entries stay in the list for their owners to remove.
void finish_faults(AddressSpace &mm, std::uint32_t first, std::uint32_t count, bool resolved)
{
    for (PendingFault *f : pending()) {
        if (f->mm != &mm || f->state != PendingFault::waiting)
            continue;
        std::uint32_t page = page_of(f->addr);
        if (page < first || page >= first + count)
            continue;
        // Must change before the wake-up, because the sleeper's loop goes by it.
        f->state = resolved ? PendingFault::resolved : PendingFault::failed;
        try_to_wake_up(f->task, TASK_UNINTERRUPTIBLE);
    }
}

// Sleeps until the host resolves the fault; false when it failed it, or where no sleep is allowed.
bool wait_for_fault(Task *t, std::uint32_t addr, bool write)
{
    if (t->kind != TaskKind::process || in_atomic_context(t))
        return false;
    PendingFault f{t, t->mm.get(), addr, write, PendingFault::waiting};
    pending().push_back(&f);
    // A caller may already have set a sleeping state for its own wait loop, so it is put back
    // after the fault.
    long state = t->ts.state;
    // A wake-up from another source leaves f.state at waiting and the task sleeps again, for which
    // its state must be set anew.
    while (f.state == PendingFault::waiting) {
        t->ts.state = TASK_UNINTERRUPTIBLE;
        __schedule();
    }
    t->ts.state = state;
    // f goes away with this frame, so the list must let go of it first.
    pending().remove(&f);
    return f.state == PendingFault::resolved;
}

// The page is there with its protection allowing the access (a writable page is readable).
bool accessible(const UserPage &p, UserAccess access)
{
    if (access == UserAccess::write)
        return p.prot & page_write;
    return p.prot & (page_read | page_write);
}

std::uint8_t *page_data(UserPage &p)
{
    // A page never touched takes no memory and reads as zeros.
    if (!p.data) {
        p.data = std::make_unique<std::uint8_t[]>(user_page_size);
        memset(p.data.get(), 0, user_page_size);
    }
    return p.data.get();
}

// Copies between user memory and a kernel buffer; kbuf null with write means zeroing.
std::size_t copy_pages(Task *t, std::uint32_t uaddr, std::uint8_t *kbuf, std::size_t n,
                       UserAccess access)
{
    if (!t->mm)
        return n;
    // Works page by page and returns the bytes not copied, 0 being full success. For 100 bytes
    // starting 30 before a page boundary the chunks are 30 and 70; if the second page is not
    // mapped, the result is 70 and the first 30 remain copied.
    std::size_t done = 0;
    while (done < n) {
        std::uint32_t a = uaddr + static_cast<std::uint32_t>(done);
        auto it = t->mm->pages.find(page_of(a));
        if (it == t->mm->pages.end() || !accessible(it->second, access))
            break;
        // Comes after the protection check, so a forbidden access fails at once and does not wait
        // for the host.
        if (it->second.missing) {
            // The page may be gone or changed by the time the fault is resolved: look again.
            if (!wait_for_fault(t, a, access == UserAccess::write))
                break;
            continue;
        }
        std::size_t offset = a % user_page_size;
        std::size_t chunk = std::min(n - done, std::size_t(user_page_size) - offset);
        std::uint8_t *page = page_data(it->second) + offset;
        if (access == UserAccess::read)
            memcpy(kbuf + done, page, chunk);
        else if (kbuf)
            memcpy(page, kbuf + done, chunk);
        else
            memset(page, 0, chunk);
        done += chunk;
    }
    return n - done;
}

// User-mode access from the host: all or nothing, and never waiting on a fault.
long user_mode_access(emu::Pid pid, std::uint32_t addr, std::uint8_t *buf, std::size_t len,
                      UserAccess access)
{
    return with_cpu([&]() -> long {
        Task *t = find_task(pid);
        if (!t || !t->mm)
            return -ESRCH;
        // Has to come before the loop, where len - 1 would wrap.
        if (len == 0)
            return 0;
        // Summed in 64 bits, since a 32-bit addr + len could wrap to a small value and pass.
        if (std::uint64_t(addr) + len > std::uint64_t(task_size))
            return -EFAULT;
        // Checking every page up front is what makes the access all or nothing: copy_pages() then
        // finds no reason to stop or to sleep.
        for (std::uint32_t page = page_of(addr); page <= page_of(addr + std::uint32_t(len - 1));
             page++) {
            auto it = t->mm->pages.find(page);
            if (it == t->mm->pages.end() || !accessible(it->second, access) || it->second.missing)
                return -EFAULT;
        }
        copy_pages(t, addr, buf, len, access);
        return static_cast<long>(len);
    });
}

Task *process_task(emu::Pid pid)
{
    Task *t = find_task(pid);
    // A task without user memory counts as not found, so callers may use mm unchecked.
    return t && t->mm ? t : nullptr;
}

} // namespace

AddressSpace::~AddressSpace() = default;

// Returns the address chosen or a negative errno. A fixed address is used as given, replacing what
// is there; otherwise addr is only a hint, and the search covers the area from mmap_base up first,
// then the one below it.
long mm_map(AddressSpace &mm, std::uint32_t addr, std::size_t len, unsigned prot, bool fixed)
{
    if (len == 0 || (prot & ~(page_read | page_write)))
        return -EINVAL;
    std::uint32_t count = pages_for(len);
    if (count == 0)
        return -ENOMEM;
    std::uint32_t first;
    if (fixed) {
        if (!aligned(addr))
            return -EINVAL;
        if (addr < mmap_min_addr)
            return -EPERM;
        first = page_of(addr);
        if (first + count > page_count_max)
            return -ENOMEM;
        // Drops old contents, so the new pages read as zeros, and fails faults still waiting
        // there. The range has been checked, so this cannot be refused.
        mm_unmap(mm, addr, std::size_t(count) * user_page_size);
    } else if (addr && aligned(addr) && addr >= mmap_min_addr &&
               page_of(addr) + count <= page_count_max && range_free(mm, page_of(addr), count)) {
        first = page_of(addr);
    } else {
        // A hint that is misaligned, too low or already taken is no error and ends up here too.
        first = find_room(mm, page_of(mmap_base), page_count_max, count);
        if (!first)
            first = find_room(mm, page_of(mmap_min_addr), page_of(mmap_base), count);
        if (!first)
            return -ENOMEM;
    }
    for (std::uint32_t p = first; p < first + count; p++)
        mm.pages[p].prot = prot;
    return static_cast<long>(first * user_page_size);
}

int mm_unmap(AddressSpace &mm, std::uint32_t addr, std::size_t len)
{
    std::uint32_t count = pages_for(len);
    if (!aligned(addr) || count == 0 || page_of(addr) + count > page_count_max)
        return -EINVAL;
    std::uint32_t first = page_of(addr);
    // Sleepers on these pages are failed first, as no host answer could reach them once the pages
    // are gone.
    finish_faults(mm, first, count, false);
    // Gaps in the range do not matter; unmapping pages that were never mapped also returns 0.
    mm.pages.erase(mm.pages.lower_bound(first), mm.pages.lower_bound(first + count));
    return 0;
}

int mm_protect(AddressSpace &mm, std::uint32_t addr, std::size_t len, unsigned prot)
{
    std::uint32_t count = pages_for(len);
    if (!aligned(addr) || count == 0 || (prot & ~(page_read | page_write)))
        return -EINVAL;
    std::uint32_t first = page_of(addr);
    // Tested for the whole range before anything changes, so a gap leaves all protections as they
    // were.
    if (!range_mapped(mm, first, count))
        return -ENOMEM;
    for (std::uint32_t p = first; p < first + count; p++)
        mm.pages[p].prot = prot;
    return 0;
}

int mm_register_faults(AddressSpace &mm, std::uint32_t addr, std::size_t len)
{
    std::uint32_t count = pages_for(len);
    if (!aligned(addr) || count == 0)
        return -EINVAL;
    std::uint32_t first = page_of(addr);
    if (!range_mapped(mm, first, count))
        return -ENOMEM;
    for (std::uint32_t p = first; p < first + count; p++) {
        // From now on a kernel copy touching the page sleeps until the host supplies it; the old
        // contents are dropped.
        mm.pages[p].missing = true;
        mm.pages[p].data.reset();
    }
    return 0;
}

std::size_t user_copy(Task *t, std::uint32_t uaddr, void *kbuf, std::size_t n, UserAccess access)
{
    return copy_pages(t, uaddr, static_cast<std::uint8_t *>(kbuf), n, access);
}

std::size_t user_clear(Task *t, std::uint32_t uaddr, std::size_t n)
{
    // The null buffer makes copy_pages() write zeros; the result is again the number of bytes not
    // done.
    return copy_pages(t, uaddr, nullptr, n, UserAccess::write);
}

void fail_all_user_faults()
{
    for (PendingFault *f : pending()) {
        if (f->state != PendingFault::waiting)
            continue;
        // Covers every address space. The tasks remove their own entries when they run.
        f->state = PendingFault::failed;
        try_to_wake_up(f->task, TASK_UNINTERRUPTIBLE);
    }
}

long process_map(emu::Pid pid, std::uint32_t addr, std::size_t len, unsigned prot, unsigned flags)
{
    return with_cpu([&]() -> long {
        Task *t = process_task(pid);
        if (!t)
            return -ESRCH;
        if (flags & ~emu::map_fixed)
            return -EINVAL;
        return mm_map(*t->mm, addr, len, prot, flags & emu::map_fixed);
    });
}

int process_unmap(emu::Pid pid, std::uint32_t addr, std::size_t len)
{
    return with_cpu([&] {
        Task *t = process_task(pid);
        return t ? mm_unmap(*t->mm, addr, len) : -ESRCH;
    });
}

int process_protect(emu::Pid pid, std::uint32_t addr, std::size_t len, unsigned prot)
{
    return with_cpu([&] {
        Task *t = process_task(pid);
        return t ? mm_protect(*t->mm, addr, len, prot) : -ESRCH;
    });
}

long process_poke(emu::Pid pid, std::uint32_t addr, const void *src, std::size_t len)
{
    // The const is cast away only to share the signature; a write access just reads from the
    // buffer.
    return user_mode_access(pid, addr, static_cast<std::uint8_t *>(const_cast<void *>(src)), len,
                            UserAccess::write);
}

long process_peek(emu::Pid pid, std::uint32_t addr, void *dst, std::size_t len)
{
    return user_mode_access(pid, addr, static_cast<std::uint8_t *>(dst), len, UserAccess::read);
}

int process_register_faults(emu::Pid pid, std::uint32_t addr, std::size_t len)
{
    return with_cpu([&] {
        Task *t = process_task(pid);
        return t ? mm_register_faults(*t->mm, addr, len) : -ESRCH;
    });
}

std::vector<emu::UserFault> user_faults_pending()
{
    return with_cpu([] {
        std::vector<emu::UserFault> out;
        for (PendingFault *f : pending())
            if (f->state == PendingFault::waiting)
                out.push_back(emu::UserFault{f->task->ts.pid, f->addr, f->write});
        return out;
    });
}

int user_fault_resolve(emu::Pid pid, std::uint32_t addr, const void *contents, std::size_t len)
{
    if (len > user_page_size)
        return -EINVAL;
    return with_cpu([&] {
        Task *t = process_task(pid);
        if (!t)
            return -ESRCH;
        // addr may be anywhere in the page. No task has to be waiting: a missing page can be
        // supplied before its first use.
        auto it = t->mm->pages.find(page_of(addr));
        if (it == t->mm->pages.end() || !it->second.missing)
            return -ENOENT;
        // The page comes back zeroed, so contents shorter than a page leave zeros behind them, and
        // null contents give an all-zero page. They are placed from the start of the page, not
        // from addr.
        std::uint8_t *data = page_data(it->second);
        if (contents)
            memcpy(data, contents, len);
        // Cleared before the wake-up, because copy_pages() looks the page up again and would
        // otherwise wait once more.
        it->second.missing = false;
        finish_faults(*t->mm, it->first, 1, true);
        return 0;
    });
}

int user_fault_fail(emu::Pid pid, std::uint32_t addr)
{
    return with_cpu([&] {
        Task *t = process_task(pid);
        if (!t)
            return -ESRCH;
        bool any = false;
        for (PendingFault *f : pending())
            if (f->mm == t->mm.get() && f->state == PendingFault::waiting &&
                page_of(f->addr) == page_of(addr))
                any = true;
        if (!any)
            return -ENOENT;
        // Fails only the accesses waiting now. The page stays missing, so a later access raises a
        // new fault.
        finish_faults(*t->mm, page_of(addr), 1, false);
        return 0;
    });
}

} // namespace kernel
