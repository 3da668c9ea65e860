#ifndef EMU_API_MEMORY_H
#define EMU_API_MEMORY_H

// User memory of the board's processes: each has a 32-bit address space (addresses below
// 0x80000000, mappings below 0x7fff8000) of 4 KiB pages. Errors are negative board errno values.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <emu/process.h>

namespace emu
{

using UserAddr = std::uint32_t;

inline constexpr UserAddr page_size = 4096;

// Page protection (a writable page is also readable, as on MIPS).
inline constexpr unsigned prot_none = 0;
inline constexpr unsigned prot_read = 1;
inline constexpr unsigned prot_write = 2;

// mmap flags: at exactly addr (page-aligned), replacing what is there.
inline constexpr unsigned map_fixed = 1;

// Maps zeroed pages: the address (chosen by the kernel unless map_fixed), or -EINVAL, -ENOMEM,
// -EPERM (below the first page), -ESRCH.
long map(Pid pid, UserAddr addr, std::size_t len, unsigned prot, unsigned flags = 0);
// 0 or -EINVAL, -ESRCH. Unmapping what is not mapped is no error.
int unmap(Pid pid, UserAddr addr, std::size_t len);
// 0 or -EINVAL, -ENOMEM (part of the range not mapped), -ESRCH.
int protect(Pid pid, UserAddr addr, std::size_t len, unsigned prot);

// User-mode access to a process's memory, as its own code would do it: the bytes copied, or
// -EFAULT (nothing copied) when a byte is not mapped with the needed protection or waits for a
// user fault.
long poke(Pid pid, UserAddr addr, const void *src, std::size_t len);
long peek(Pid pid, UserAddr addr, void *dst, std::size_t len);

// User-fault handling (like userfaultfd): the mapped pages of the range lose their contents and
// become missing. A kernel copy that touches a missing page sleeps there, uninterruptibly and with
// whatever locks its caller holds, until the fault is resolved. 0 or -EINVAL, -ENOMEM, -ESRCH.
int register_user_faults(Pid pid, UserAddr addr, std::size_t len);

struct UserFault {
    Pid pid;
    UserAddr addr; // the first byte the copy touched
    bool write;    // the kernel was writing to user memory
};
// Faults waiting to be resolved, in the order they happened.
std::vector<UserFault> pending_user_faults();
// Maps the missing page holding addr, filled from contents (zeros after them, or all zeros), and
// lets the copies waiting on it go on. 0, -EINVAL (len over a page), -ENOENT (the page is not
// missing), -ESRCH.
int resolve_user_fault(Pid pid, UserAddr addr, const void *contents = nullptr, std::size_t len = 0);
// Fails the accesses waiting on the page holding addr: each copy stops there; the page stays
// missing. 0, -ENOENT (no access waits there), -ESRCH.
int fail_user_fault(Pid pid, UserAddr addr);

} // namespace emu

#endif
