#ifndef EMU_KERNEL_HOST_THREAD_H
#define EMU_KERNEL_HOST_THREAD_H

// Host threads: every process and kernel thread of the board runs on one of its own, and takes
// turns on the one CPU (kernel/cpu.h).

#include <functional>
#include <memory>

namespace kernel::host
{

class Thread
{
  public:
    Thread();
    ~Thread();
    Thread(Thread &&) noexcept;
    Thread &operator=(Thread &&) noexcept;

    // Starts body on a new thread.
    void start(std::function<void()> body);
    // Waits for the thread's end.
    void join();
    // Lets the thread go on alone: a task that cannot end keeps it.
    void detach();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kernel::host

#endif
