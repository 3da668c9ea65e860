#include "host/context.h"

#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

#if !defined(__x86_64__)
#include <ucontext.h>
#endif

// The address sanitizer is told of every switch, so that it knows which stack the thread is on.
#if defined(__SANITIZE_ADDRESS__)
#define SWITCH_START(fake, bottom, size)  __sanitizer_start_switch_fiber(fake, bottom, size)
#define SWITCH_FINISH(fake, bottom, size) __sanitizer_finish_switch_fiber(fake, bottom, size)
#else
#define SWITCH_START(fake, bottom, size)  ((void)(fake), (void)(bottom), (void)(size))
#define SWITCH_FINISH(fake, bottom, size) ((void)(fake), (void)(bottom), (void)(size))
#endif

#if defined(__x86_64__)
// Saves the callee-saved registers and the floating-point control words on the current stack,
// stores the stack pointer in *from and continues on the stack to, as saved there. Without
// swapcontext, a switch makes no system call (the signal mask is the thread's own).
extern "C" void kernel_host_switch(void **from, void *to);
// The first frame of a context: calls r12(rbx) and never returns.
extern "C" void kernel_host_context_start();
asm(R"(
    .text
    .globl kernel_host_switch
    .hidden kernel_host_switch
    .type kernel_host_switch, @function
kernel_host_switch:
    .cfi_startproc
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .cfi_endproc
    .size kernel_host_switch, .-kernel_host_switch

    .globl kernel_host_context_start
    .hidden kernel_host_context_start
    .type kernel_host_context_start, @function
kernel_host_context_start:
    .cfi_startproc
    .cfi_undefined rip
    movq %rbx, %rdi
    callq *%r12
    ud2
    .cfi_endproc
    .size kernel_host_context_start, .-kernel_host_context_start
)");
#endif

namespace kernel::host
{

namespace
{

// Kernel code was written for the board's 8 KiB stacks; the rest is for the sanitizers' frames.
constexpr std::size_t stack_size = 1024 * 1024;

} // namespace

struct Context::Impl {
    void (*entry)(void *);
    void *arg;
    // On the heap, so that a leak check scans what a suspended context's frames point to.
    std::unique_ptr<unsigned char[]> stack{new unsigned char[stack_size]};
#if defined(__x86_64__)
    void *sp = nullptr;         // the context's, while it is suspended
    void *resumer_sp = nullptr; // the resuming thread's, while the context runs
#else
    ucontext_t self{};
    ucontext_t resumer{};
#endif
    // The sanitizer's records of the two stacks.
    void *fake_stack = nullptr;
    void *resumer_fake_stack = nullptr;
    const void *resumer_bottom = nullptr;
    std::size_t resumer_size = 0;

    static void start(Impl *impl)
    {
        SWITCH_FINISH(nullptr, &impl->resumer_bottom, &impl->resumer_size);
        impl->entry(impl->arg);
        std::abort(); // the entry must finish() the context
    }

#if !defined(__x86_64__)
    static void start_split(unsigned int high, unsigned int low)
    {
        start(reinterpret_cast<Impl *>(static_cast<std::uintptr_t>(
            (static_cast<std::uint64_t>(high) << 32) | static_cast<std::uint64_t>(low))));
    }
#endif
};

Context::Context(void (*entry)(void *), void *arg) : impl_(std::make_unique<Impl>())
{
    impl_->entry = entry;
    impl_->arg = arg;
#if defined(__x86_64__)
    // The frame kernel_host_switch restores: control words, r15 ... r12 (the function), rbx (its
    // argument), rbp, and the return into kernel_host_context_start.
    auto top =
        reinterpret_cast<std::uintptr_t>(impl_->stack.get() + stack_size) & ~std::uintptr_t{15};
    auto *frame = reinterpret_cast<std::uint64_t *>(top) - 8;
    frame[0] = 0x1f80 | (std::uint64_t{0x037f} << 32);
    frame[1] = frame[2] = frame[3] = 0;
    frame[4] = reinterpret_cast<std::uint64_t>(&Impl::start);
    frame[5] = reinterpret_cast<std::uint64_t>(impl_.get());
    frame[6] = 0;
    frame[7] = reinterpret_cast<std::uint64_t>(&kernel_host_context_start);
    impl_->sp = frame;
#else
    getcontext(&impl_->self);
    impl_->self.uc_stack.ss_sp = impl_->stack.get();
    impl_->self.uc_stack.ss_size = stack_size;
    impl_->self.uc_link = nullptr;
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(impl_.get()));
    makecontext(&impl_->self, reinterpret_cast<void (*)()>(&Impl::start_split), 2,
                static_cast<unsigned int>(address >> 32), static_cast<unsigned int>(address));
#endif
}

Context::~Context() = default;

void Context::resume()
{
    Impl &c = *impl_;
    SWITCH_START(&c.resumer_fake_stack, c.stack.get(), stack_size);
#if defined(__x86_64__)
    kernel_host_switch(&c.resumer_sp, c.sp);
#else
    swapcontext(&c.resumer, &c.self);
#endif
    SWITCH_FINISH(c.resumer_fake_stack, nullptr, nullptr);
}

void Context::yield()
{
    Impl &c = *impl_;
    SWITCH_START(&c.fake_stack, c.resumer_bottom, c.resumer_size);
#if defined(__x86_64__)
    kernel_host_switch(&c.sp, c.resumer_sp);
#else
    swapcontext(&c.self, &c.resumer);
#endif
    SWITCH_FINISH(c.fake_stack, &c.resumer_bottom, &c.resumer_size);
}

void Context::finish()
{
    Impl &c = *impl_;
    SWITCH_START(nullptr, c.resumer_bottom, c.resumer_size);
#if defined(__x86_64__)
    void *unused;
    kernel_host_switch(&unused, c.resumer_sp);
#else
    setcontext(&c.resumer);
#endif
    std::abort();
}

} // namespace kernel::host
