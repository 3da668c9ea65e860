/*
 * Turns a broken kernel rule into log lines and a count. The BUG, WARNING and atomic-sleep reports
 * all go through report_bug, which returns, so the code that made the mistake runs on. Only panic
 * ends the program, and it does not count a bug.
 */
#include <cstdint>
#include <string>

#include "kernel/debug.h"
#include "host/program.h"
#include "host/shared_objects.h"
#include "kernel/printk.h"
#include "kernel/sched.h"
#include "kernel/ksyms.h"
#include "linux/kernel.h"

namespace kernel
{

void report_bug(const char *fmt, ...)
{
    char headline[256];
    va_list args;
    va_start(args, fmt);
    // A headline over 255 characters is cut, in the log and in the count alike.
    vsnprintf(headline, sizeof headline, fmt, args);
    va_end(args);
    printk(KERN_ERR "%s\n", headline);
    log_count_bug(headline);
}

std::string code_location(const void *code)
{
    host::ObjectAddress where;
    if (!host::object_at(code, &where))
        return "?";
    // The directory is dropped and the offset counts from the mapping's base: code at 0x51a4 in
    // /lib/tolm.ko mapped at 0x5000 gives "tolm.ko+0x1a4".
    std::string file = where.file;
    if (auto slash = file.rfind('/'); slash != std::string::npos)
        file.erase(0, slash + 1);
    if (file.empty())
        file = "main";
    char offset[32];
    snprintf(offset, sizeof offset, "+0x%lx",
             static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(code) -
                                        reinterpret_cast<std::uintptr_t>(where.base)));
    return file + offset;
}

void report_atomic_sleep(const char *what, const void *caller)
{
    Task *t = current_task();
    report_bug("BUG: sleeping function called from invalid context at %s() called from %s", what,
               code_location(caller).c_str());
    // Printed with printk rather than report_bug, so that one bad sleep counts once.
    printk(KERN_ERR "in_atomic(): %d, irqs_disabled(): %d, spinlocks held: %d, pid: %d, name: %s\n",
           t->in_timer ? 1 : 0, t->irqs_disabled ? 1 : 0, t->spinlocks_held, t->ts.pid, t->ts.comm);
}

void might_sleep_at(const char *what, const void *caller)
{
    if (in_atomic_context(current_task()))
        report_atomic_sleep(what, caller);
}

void panic(const char *fmt, ...)
{
    char text[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    printk(KERN_EMERG "Kernel panic - not syncing: %s\n", text);
    // Also written straight to standard error, because the program ends on the next line.
    host::print_error(("Kernel panic - not syncing: " + std::string(text) + "\n").c_str());
    host::abort_program();
}

extern "C" {

void __kernel_bug(const char *file, int line, const char *what)
{
    // Returns to the caller: code after a failed check must expect to run.
    report_bug("kernel BUG at %s:%d! (%s)", file, line, what);
}
KERNEL_EXPORT(__kernel_bug);

void __kernel_warn(const char *file, int line, const char *what)
{
    report_bug("WARNING: at %s:%d (%s)", file, line, what);
}
KERNEL_EXPORT(__kernel_warn);

} // extern "C"

} // namespace kernel
