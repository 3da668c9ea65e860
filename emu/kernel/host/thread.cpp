/*
 * Keeps the std::thread behind impl_, so the header does not need <thread>.
 */
#include "host/thread.h"

#include <thread>
#include <utility>

namespace kernel::host
{

struct Thread::Impl {
    std::thread thread;
};

Thread::Thread() : impl_(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is complete, as unique_ptr must delete it.
Thread::~Thread() = default;
Thread::Thread(Thread &&) noexcept = default;
Thread &Thread::operator=(Thread &&) noexcept = default;

void Thread::start(std::function<void()> body)
{
    // Assigning over a thread not yet joined or detached would terminate the program.
    impl_->thread = std::thread(std::move(body));
}

void Thread::join()
{
    impl_->thread.join();
}

void Thread::detach()
{
    impl_->thread.detach();
}

} // namespace kernel::host
