#include <array>
#include <string>
#include <vector>

#include "fs/chrdev.h"
#include "module/caller_module.h"
#include "kernel/ksyms.h"
#include "linux/kernel.h"
#include "linux/slab.h"
#include "linux/string.h"

namespace kernel
{

namespace
{

// The kernel's record, allocated with kmalloc like the kernel's own, so allocation failures and
// sleeping checks apply to a registration.
struct CharDevice {
    CharDevice *next;
    unsigned int major;
    unsigned int baseminor;
    unsigned int minorct;
    char name[64];
    const struct file_operations *fops;
    const struct module *owner;
    // The order of registration: of two that cover a device number, the later one opens.
    unsigned long serial;
};

// Majors are hashed by major % 255, each chain sorted by major and base minor; major 0 takes the
// highest slot with an empty chain, so a major above 254 hides its slot from that choice too.
// The major is kept whole: the table sets no upper bound on it, as 2.6.32 sets none.
std::array<CharDevice *, CHRDEV_MAJOR_HASH_SIZE> chrdevs{};
unsigned long next_serial;

unsigned int major_to_index(unsigned int major)
{
    return major % CHRDEV_MAJOR_HASH_SIZE;
}

// Opening goes by the device number the registration was mapped at, MKDEV of its major and base
// minor in 32 bits: a major above 4095 loses its high bits there (4096 maps at major 0, -1 and
// 0x7fffffff at 4095), while the table and /proc/devices keep the major as it was given.
bool covers(const CharDevice *cd, dev_t dev)
{
    const dev_t first = MKDEV(cd->major, cd->baseminor);
    return static_cast<dev_t>(dev - first) < cd->minorct;
}

// Of the registrations that cover the number, the one of fewest minors, then the latest.
const CharDevice *chrdev_at(dev_t dev)
{
    const CharDevice *found = nullptr;
    for (const CharDevice *head : chrdevs)
        for (const CharDevice *cd = head; cd; cd = cd->next)
            if (covers(cd, dev) && (!found || cd->minorct < found->minorct ||
                                    (cd->minorct == found->minorct && cd->serial > found->serial)))
                found = cd;
    return found;
}

int register_region(unsigned int major, unsigned int baseminor, unsigned int minorct,
                    const char *name, const struct file_operations *fops,
                    const struct module *owner)
{
    auto *cd = static_cast<CharDevice *>(kzalloc(sizeof(CharDevice), GFP_KERNEL));
    if (!cd)
        return -ENOMEM;
    int ret = 0;
    if (major == 0) {
        unsigned int i = CHRDEV_MAJOR_HASH_SIZE - 1;
        while (i > 0 && chrdevs[i])
            i--;
        if (i == 0) {
            kfree(cd);
            return -EBUSY;
        }
        major = i;
        ret = static_cast<int>(major);
    }
    cd->major = major;
    cd->baseminor = baseminor;
    cd->minorct = minorct;
    strlcpy(cd->name, name, sizeof(cd->name));
    cd->fops = fops;
    cd->owner = owner;
    cd->serial = next_serial++;

    CharDevice **cp = &chrdevs[major_to_index(major)];
    while (*cp && !((*cp)->major > major ||
                    ((*cp)->major == major && ((*cp)->baseminor >= baseminor ||
                                               (*cp)->baseminor + (*cp)->minorct > baseminor))))
        cp = &(*cp)->next;
    if (*cp && (*cp)->major == major) {
        unsigned int old_min = (*cp)->baseminor;
        unsigned int old_max = old_min + (*cp)->minorct - 1;
        unsigned int new_min = baseminor;
        unsigned int new_max = baseminor + minorct - 1;
        if ((new_max >= old_min && new_max <= old_max) ||
            (new_min <= old_max && new_min >= old_min)) {
            kfree(cd);
            return -EBUSY;
        }
    }
    cd->next = *cp;
    *cp = cd;
    return ret;
}

} // namespace

extern "C" int __register_chrdev(unsigned int major, unsigned int baseminor, unsigned int count,
                                 const char *name, const struct file_operations *fops)
{
    return register_region(major, baseminor, count, name, fops,
                           module_of_code(__builtin_return_address(0)));
}
KERNEL_EXPORT(__register_chrdev);

extern "C" void __unregister_chrdev(unsigned int major, unsigned int baseminor, unsigned int count,
                                    const char *)
{
    for (CharDevice **cp = &chrdevs[major_to_index(major)]; *cp; cp = &(*cp)->next) {
        CharDevice *cd = *cp;
        if (cd->major == major && cd->baseminor == baseminor && cd->minorct == count) {
            *cp = cd->next;
            kfree(cd);
            return;
        }
    }
}
KERNEL_EXPORT(__unregister_chrdev);

const struct file_operations *chrdev_fops(dev_t dev)
{
    const CharDevice *cd = chrdev_at(dev);
    return cd ? cd->fops : nullptr;
}

std::string chrdev_name(dev_t dev)
{
    const CharDevice *cd = chrdev_at(dev);
    return cd ? cd->name : "";
}

std::string chrdev_show()
{
    std::string text = "Character devices:\n";
    for (const CharDevice *head : chrdevs) {
        for (const CharDevice *cd = head; cd; cd = cd->next) {
            char line[80];
            // Signed, as the board prints it: a major of 0xffffffff shows as -1.
            snprintf(line, sizeof(line), "%3d %s\n", static_cast<int>(cd->major), cd->name);
            text += line;
        }
    }
    return text;
}

std::vector<ChrdevRegion> chrdev_owned_by(const struct module *owner)
{
    std::vector<ChrdevRegion> regions;
    for (const CharDevice *head : chrdevs)
        for (const CharDevice *cd = head; cd; cd = cd->next)
            if (owner && cd->owner == owner)
                regions.push_back({cd->major, cd->baseminor, cd->minorct, cd->name});
    return regions;
}

void chrdev_drop_owned_by(const struct module *owner)
{
    for (CharDevice *&head : chrdevs) {
        for (CharDevice **cp = &head; *cp;) {
            CharDevice *cd = *cp;
            if (owner && cd->owner == owner) {
                *cp = cd->next;
                kfree(cd);
            } else {
                cp = &cd->next;
            }
        }
    }
}

void chrdev_reset()
{
    for (CharDevice *&head : chrdevs) {
        while (head) {
            CharDevice *cd = head;
            head = cd->next;
            kfree(cd);
        }
    }
}

} // namespace kernel
