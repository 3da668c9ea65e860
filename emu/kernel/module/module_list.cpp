#include "module/module_list.h"

#include <algorithm>

#include "host/shared_objects.h"
#include "module/caller_module.h"
#include "kernel/debug.h"

namespace kernel
{

namespace
{

std::list<std::unique_ptr<ModuleRecord>> &list()
{
    static std::list<std::unique_ptr<ModuleRecord>> loaded;
    return loaded;
}

struct Sync {
    struct semaphore mutex;
    wait_queue_head_t wq;
};

Sync &sync()
{
    static Sync s;
    return s;
}

} // namespace

const std::list<std::unique_ptr<ModuleRecord>> &modules()
{
    return list();
}

ModuleRecord *find_module(const char *name)
{
    for (const auto &m : list())
        if (m->name == name)
            return m.get();
    return nullptr;
}

struct semaphore &module_mutex()
{
    return sync().mutex;
}
wait_queue_head_t &module_wq()
{
    return sync().wq;
}

ModuleRecord *link_module(std::unique_ptr<ModuleRecord> m)
{
    list().push_front(std::move(m));
    return list().front().get();
}

void module_unuse_all(ModuleRecord &m)
{
    // Undoes both halves of use_module: the back link in the used module's users and the reference
    // taken on it.
    for (ModuleRecord *used : m.uses) {
        used->users.remove(&m);
        module_put(used->mod);
    }
    m.uses.clear();
}

void free_module(ModuleRecord *m)
{
    auto it = std::find_if(list().begin(), list().end(),
                           [m](const std::unique_ptr<ModuleRecord> &p) { return p.get() == m; });
    std::unique_ptr<ModuleRecord> owned = std::move(*it);
    list().erase(it);
    module_unuse_all(*m);
    report_module_leaks(*m);
    module_code_remove(m->mod);
    host::object_close(m->handle);
    // Every load must start from the file's pristine data: the object must really be gone.
    if (host::object_mapped(m->path.c_str())) {
        report_bug("BUG: module %s is still mapped after unload", m->name.c_str());
    }
}

void modules_sync_init()
{
    sema_init(&sync().mutex, 1);
    init_waitqueue_head(&sync().wq);
}

void modules_shutdown()
{
    // The latest first: a module goes before the modules it uses.
    while (!list().empty()) {
        std::unique_ptr<ModuleRecord> m = std::move(list().front());
        list().pop_front();
        module_code_remove(m->mod);
        host::object_close(m->handle);
    }
}

} // namespace kernel
