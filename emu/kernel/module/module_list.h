#ifndef EMU_KERNEL_MODULE_LIST_H
#define EMU_KERNEL_MODULE_LIST_H

// Within the loader: the list of modules, its lock and the queue of loads waiting for a module's
// init to finish.

#include <memory>

#include "module/module_record.h"
#include "linux/semaphore.h"
#include "linux/wait.h"

namespace kernel
{

// Held while the list changes and while a load resolves symbols; not while init or cleanup runs.
struct semaphore &module_mutex();
// Woken when a module's init has finished, well or not.
wait_queue_head_t &module_wq();
// At boot: both ready, nobody holding or waiting.
void modules_sync_init();

// Puts the module at the head of the list.
ModuleRecord *link_module(std::unique_ptr<ModuleRecord> m);
// Unlinks the module, drops its references on the modules it uses, reports what it left behind
// and unmaps it. With module_mutex held.
void free_module(ModuleRecord *m);
// Drops the references a module holds on the modules it uses.
void module_unuse_all(ModuleRecord &m);
// After cleanup (or a failed init): reports to the log, as BUGs, the allocations, device
// registrations and proc entries the module has not given back.
void report_module_leaks(const ModuleRecord &m);

} // namespace kernel

#endif
