#ifndef EMU_KERNEL_HOST_CONTEXT_H
#define EMU_KERNEL_HOST_CONTEXT_H

// Stacks of their own: a context runs a function on its own stack, on whichever host thread
// resumes it, until it yields back to that thread. A kernel thread is one: it needs no host thread
// of its own, and the task that hands it the CPU runs it.

#include <cstddef>
#include <memory>

namespace kernel::host
{

class Context
{
  public:
    // entry(arg) runs on the first resume(); it must end with finish(), never return.
    Context(void (*entry)(void *arg), void *arg);
    ~Context();
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    // Runs the context on the calling thread until it yields or finishes.
    void resume();
    // From the context's own code: back to the thread that resumed it, until the next resume()
    // (maybe from another thread).
    void yield();
    // From the context's own code, for the last time: the context is not resumed again.
    [[noreturn]] void finish();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kernel::host

#endif
