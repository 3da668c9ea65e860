#ifndef EMU_KERNEL_CHRDEV_H
#define EMU_KERNEL_CHRDEV_H

// Character-device registrations: the table of majors behind register_chrdev, what opening a device
// node finds there, /proc/devices, and what a module left registered when it is unloaded.

#include <string>
#include <vector>

#include "linux/fs.h"

namespace kernel
{

// The operation table registered for the device number, or null when no registration covers it.
const struct file_operations *chrdev_fops(dev_t dev);

// The name of the registration that covers the device number, as /proc/devices shows it; "" when
// none does.
std::string chrdev_name(dev_t dev);

// The text of /proc/devices: "Character devices:" and one "%3d %s" line per registration.
std::string chrdev_show();

struct ChrdevRegion {
    unsigned int major;
    unsigned int baseminor;
    unsigned int count;
    std::string name;
};

// What the module registered and has not given back (the module loader's leak report at unload).
std::vector<ChrdevRegion> chrdev_owned_by(const struct module *owner);
// Drops those registrations: their tables were in the module's code, which is gone.
void chrdev_drop_owned_by(const struct module *owner);

// At boot: no registrations.
void chrdev_reset();

} // namespace kernel

#endif
