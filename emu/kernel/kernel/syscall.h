#ifndef EMU_KERNEL_SYSCALL_H
#define EMU_KERNEL_SYSCALL_H

// System calls: user code of a process enters the kernel, runs a body under the CPU as the
// process (on its kernel stack, kernel/cpu.h; what the body throws is thrown again in user code),
// and on the way back to user mode the pending signals are acted on:
// -ERESTARTSYS, -ERESTARTNOINTR and -ERESTARTNOHAND restart the call, or become -EINTR when a
// handler runs (-ERESTARTSYS restarts with SA_RESTART); a signal whose default action terminates
// ends the process, and the call does not return. With no signal pending a restart code reaches
// user code as it is (a driver's bug, which strace shows as "= ? ERESTARTSYS").
//
//   long emu::sys_read(int fd, uint32_t buf, uint32_t n)
//   {
//       return kernel::syscall([&] { return kernel::vfs_read(fd, buf, n); });
//   }

#include <type_traits>

namespace kernel
{

long syscall_run(long (*body)(void *context), void *context);

template <class F>
long syscall(F &&body)
{
    using Body = std::remove_reference_t<F>;
    return syscall_run(
        [](void *context) -> long { return static_cast<long>((*static_cast<Body *>(context))()); },
        &body);
}

} // namespace kernel

#endif
