/*
 * Passes host requests on user memory to the kernel namespace, arguments and results unchanged, so
 * a negative board errno reaches the caller as it is. No state is kept here: a process is named by
 * its pid on every call. Missing pages take a sequence of calls: register a range, look for
 * pending faults once a kernel copy has touched it, then resolve or fail each by pid and address.
 */
#include <emu/memory.h>
#include "mm/address_space.h"

namespace emu
{

long map(Pid pid, UserAddr addr, std::size_t len, unsigned prot, unsigned flags)
{
    return kernel::process_map(pid, addr, len, prot, flags);
}

int unmap(Pid pid, UserAddr addr, std::size_t len)
{
    return kernel::process_unmap(pid, addr, len);
}

int protect(Pid pid, UserAddr addr, std::size_t len, unsigned prot)
{
    return kernel::process_protect(pid, addr, len, prot);
}

long poke(Pid pid, UserAddr addr, const void *src, std::size_t len)
{
    return kernel::process_poke(pid, addr, src, len);
}

long peek(Pid pid, UserAddr addr, void *dst, std::size_t len)
{
    return kernel::process_peek(pid, addr, dst, len);
}

int register_user_faults(Pid pid, UserAddr addr, std::size_t len)
{
    return kernel::process_register_faults(pid, addr, len);
}

std::vector<UserFault> pending_user_faults()
{
    return kernel::user_faults_pending();
}

int resolve_user_fault(Pid pid, UserAddr addr, const void *contents, std::size_t len)
{
    return kernel::user_fault_resolve(pid, addr, contents, len);
}

int fail_user_fault(Pid pid, UserAddr addr)
{
    return kernel::user_fault_fail(pid, addr);
}

} // namespace emu
