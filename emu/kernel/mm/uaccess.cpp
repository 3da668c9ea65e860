#include <cstdint>

#include "kernel/debug.h"
#include "kernel/fault_points.h"
#include "module/caller_module.h"
#include "kernel/ksyms.h"
#include "mm/address_space.h"
#include "kernel/sched.h"
#include "asm/uaccess.h"
#include "linux/string.h"

// User pointers are the process's 32-bit user addresses carried in pointer-sized values.

namespace kernel
{

namespace
{

std::uint32_t user_address(const volatile void *p)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// A copy of n bytes from caller's code that a fault sweep fails: it faults at its first byte.
bool copy_fails(const char *routine, unsigned long n, const void *caller)
{
    return n > 0 && fault_points_watching() &&
           fault_point(FaultPointKind::user_copy, module_of_code(caller), routine, caller);
}

} // namespace

extern "C" {

// MIPS32: addr, addr + size and size are tested against the task's segment at once.
int __access_ok(unsigned long addr, unsigned long size)
{
    unsigned long limit = current_task()->ts.addr_limit;
    unsigned long mask = limit == KERNEL_DS ? 0 : ~(limit - 1);
    return ((addr | (addr + size) | size) & mask) == 0;
}
KERNEL_EXPORT(__access_ok);

unsigned long copy_to_user(void __user *to, const void *from, unsigned long n)
{
    if (copy_fails("copy_to_user", n, __builtin_return_address(0)) ||
        !__access_ok(reinterpret_cast<unsigned long>(to), n))
        return n;
    might_sleep_at("copy_to_user", __builtin_return_address(0));
    return user_copy(current_task(), user_address(to), const_cast<void *>(from), n,
                     UserAccess::write);
}
KERNEL_EXPORT(copy_to_user);

// What could not be copied is zeroed in the kernel buffer, so it never holds stale bytes.
unsigned long copy_from_user(void *to, const void __user *from, unsigned long n)
{
    unsigned long left = n;
    if (!copy_fails("copy_from_user", n, __builtin_return_address(0)) &&
        __access_ok(reinterpret_cast<unsigned long>(from), n)) {
        might_sleep_at("copy_from_user", __builtin_return_address(0));
        left = user_copy(current_task(), user_address(from), to, n, UserAccess::read);
    }
    if (left)
        memset(static_cast<char *>(to) + (n - left), 0, left);
    return left;
}
KERNEL_EXPORT(copy_from_user);

unsigned long clear_user(void __user *to, unsigned long n)
{
    if (copy_fails("clear_user", n, __builtin_return_address(0)) ||
        !__access_ok(reinterpret_cast<unsigned long>(to), n))
        return n;
    might_sleep_at("clear_user", __builtin_return_address(0));
    return user_clear(current_task(), user_address(to), n);
}
KERNEL_EXPORT(clear_user);

// The length of the string copied (count when no terminator came within count bytes), or -EFAULT.
long strncpy_from_user(char *dst, const char __user *src, long count)
{
    if (!__access_ok(reinterpret_cast<unsigned long>(src), 0))
        return -EFAULT;
    might_sleep_at("strncpy_from_user", __builtin_return_address(0));
    Task *t = current_task();
    std::uint32_t a = user_address(src);
    for (long i = 0; i < count; i++) {
        if (!__access_ok(reinterpret_cast<unsigned long>(src) + i, 1) ||
            user_copy(t, a + static_cast<std::uint32_t>(i), dst + i, 1, UserAccess::read))
            return -EFAULT;
        if (dst[i] == '\0')
            return i;
    }
    return count;
}
KERNEL_EXPORT(strncpy_from_user);

} // extern "C"

} // namespace kernel
