
/*
 * Judges licence strings and keeps the taint state shared by all loads, so that each warning is
 * printed once until taint_reset. load_module taints for an incompatible licence and then hides
 * GPL-only exports from that module.
 */
#include "module/module_record.h"
#include "linux/kernel.h"
#include "linux/string.h"

namespace kernel
{

namespace
{
bool tainted_proprietary = false;
bool lock_debugging = true;
} // namespace

bool license_is_gpl_compatible(const char *license)
{
    static const char *const compatible[] = {
        "GPL",          "GPL v2",       "GPL and additional rights",
        "Dual BSD/GPL", "Dual MIT/GPL", "Dual MPL/GPL",
    };
    // The whole string must match, case included: "gpl" or "GPL v2 " is not compatible.
    for (const char *name : compatible)
        if (strcmp(license, name) == 0)
            return true;
    return false;
}

void taint_proprietary(const char *module_name, const char *license)
{
    if (!tainted_proprietary)
        printk(KERN_WARNING "%s: module license '%s' taints kernel.\n", module_name, license);
    tainted_proprietary = true;
    // The first taint of any kind turns lock debugging off for good.
    if (lock_debugging) {
        lock_debugging = false;
        printk(KERN_WARNING "Disabling lock debugging due to kernel taint\n");
    }
}

void taint_reset()
{
    tainted_proprietary = false;
    lock_debugging = true;
}

} // namespace kernel
