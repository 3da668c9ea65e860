#ifndef EMU_KERNEL_ADDRESS_SPACE_H
#define EMU_KERNEL_ADDRESS_SPACE_H

// User address spaces: a process's 32-bit space of 4 KiB pages, and the kernel's access to it
// for the user copies. Everything here runs holding the CPU.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <emu/memory.h>

namespace kernel
{

struct Task;

constexpr std::uint32_t user_page_size = 4096;
// The highest user address + 1 that mmap hands out (MIPS32 TASK_SIZE); access_ok's limit is above.
constexpr std::uint32_t task_size = 0x7fff8000;
// Where the kernel starts looking for room when no address is given.
constexpr std::uint32_t mmap_base = 0x2aaa8000;

constexpr unsigned page_read = 1;
constexpr unsigned page_write = 2;

struct UserPage {
    unsigned prot = 0;
    // A user-fault page without contents yet: an access waits for the host to resolve it.
    bool missing = false;
    std::unique_ptr<std::uint8_t[]> data;
};

struct AddressSpace {
    std::map<std::uint32_t, UserPage> pages; // by page number
    ~AddressSpace();
};

long mm_map(AddressSpace &mm, std::uint32_t addr, std::size_t len, unsigned prot, bool fixed);
int mm_unmap(AddressSpace &mm, std::uint32_t addr, std::size_t len);
int mm_protect(AddressSpace &mm, std::uint32_t addr, std::size_t len, unsigned prot);
int mm_register_faults(AddressSpace &mm, std::uint32_t addr, std::size_t len);

enum class UserAccess { read, write };

// The kernel's copy between user memory of the current task and a kernel buffer (to_user: from
// kbuf into user memory). Stops at the first byte that is not mapped with the needed protection;
// at a missing page it sleeps until the fault is resolved (in atomic context it fails there).
// Returns the bytes not copied.
std::size_t user_copy(Task *t, std::uint32_t uaddr, void *kbuf, std::size_t n, UserAccess access);
// Zeroes user memory the same way.
std::size_t user_clear(Task *t, std::uint32_t uaddr, std::size_t n);

// Fails every access waiting on a user fault (at shutdown).
void fail_all_user_faults();

// A process's memory as the host maps and touches it (emu/memory.h); -ESRCH for a pid that names
// no process.
long process_map(emu::Pid pid, std::uint32_t addr, std::size_t len, unsigned prot, unsigned flags);
int process_unmap(emu::Pid pid, std::uint32_t addr, std::size_t len);
int process_protect(emu::Pid pid, std::uint32_t addr, std::size_t len, unsigned prot);
long process_poke(emu::Pid pid, std::uint32_t addr, const void *src, std::size_t len);
long process_peek(emu::Pid pid, std::uint32_t addr, void *dst, std::size_t len);
int process_register_faults(emu::Pid pid, std::uint32_t addr, std::size_t len);
std::vector<emu::UserFault> user_faults_pending();
int user_fault_resolve(emu::Pid pid, std::uint32_t addr, const void *contents, std::size_t len);
int user_fault_fail(emu::Pid pid, std::uint32_t addr);

} // namespace kernel

#endif
