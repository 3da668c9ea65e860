
#include "module/module_list.h"
#include "linux/errno.h"
#include "linux/fcntl.h"
#include "linux/kernel.h"
#include "linux/string.h"

namespace kernel
{

namespace
{

// Sleeps, without module_mutex, until the last reference is dropped (module_put wakes the waiter).
void wait_for_zero_refcount(ModuleRecord *m)
{
    up(&module_mutex());
    for (;;) {
        set_current_state(TASK_UNINTERRUPTIBLE);
        if (module_refcount(m->mod) == 0)
            break;
        schedule();
    }
    set_current_state(TASK_RUNNING);
    down(&module_mutex());
}

// Why the module cannot go now, or 0; a module that can goes into the going state.
long try_stop_module(ModuleRecord *m, unsigned int flags)
{
    if (!m->users.empty())
        return -EWOULDBLOCK;
    if (m->state != ModuleState::live)
        return -EBUSY;
    if (m->permanent())
        return -EBUSY;
    m->waiter = current;
    if ((flags & O_NONBLOCK) && module_refcount(m->mod) != 0)
        return -EWOULDBLOCK;
    m->state = ModuleState::going;
    return 0;
}

} // namespace

long sys_delete_module(const char *name_user, unsigned int flags)
{
    if (!name_user)
        return -EFAULT;
    char name[MODULE_NAME_LEN];
    strncpy(name, name_user, MODULE_NAME_LEN - 1);
    name[MODULE_NAME_LEN - 1] = '\0';

    if (down_interruptible(&module_mutex()) != 0)
        return -EINTR;
    ModuleRecord *m = find_module(name);
    const long err = m ? try_stop_module(m, flags) : -ENOENT;
    if (err) {
        up(&module_mutex());
        return err;
    }
    // Without O_NONBLOCK the unload waits for the users of the module to let it go.
    if (module_refcount(m->mod) != 0)
        wait_for_zero_refcount(m);
    up(&module_mutex());
    if (m->exit)
        m->exit();
    down(&module_mutex());
    free_module(m);
    up(&module_mutex());
    return 0;
}

} // namespace kernel
