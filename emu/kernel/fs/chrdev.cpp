#include <array>
#include <map>
#include <string>
#include <vector>

#include "fs/chrdev.h"
#include "kernel/debug.h"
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
// 2.6.32 takes the slot as the int major % 255, so a major of 2^31 or more, a negative int, mostly
// has a negative slot, before the table: the board writes its registration over whatever lies
// there, and /proc/devices never lists it. Such chains are kept here, apart, and reported.
std::map<int, CharDevice *> before_table;
unsigned long next_serial;

int major_to_index(unsigned int major)
{
    return static_cast<int>(major) % static_cast<int>(CHRDEV_MAJOR_HASH_SIZE);
}

CharDevice **chain_of(unsigned int major)
{
    const int slot = major_to_index(major);
    return slot >= 0 ? &chrdevs[static_cast<size_t>(slot)] : &before_table[slot];
}

// Calls f with the head of every chain, the table's and those before it.
template <class F>
void each_chain(F f)
{
    for (CharDevice *&head : chrdevs)
        f(head);
    for (auto &[slot, head] : before_table)
        f(head);
}

// Opening goes by the device number the registration was mapped at, MKDEV of its major and base
// minor in 32 bits: a major above 4095 loses its high bits there (4096 maps at major 0, -1 and
// 0x7fffffff at 4095), while the table keeps the major as it was given.
bool covers(const CharDevice *cd, dev_t dev)
{
    const dev_t first = MKDEV(cd->major, cd->baseminor);
    return static_cast<dev_t>(dev - first) < cd->minorct;
}

// Of the registrations that cover the number, the one of fewest minors, then the latest.
const CharDevice *chrdev_at(dev_t dev)
{
    const CharDevice *found = nullptr;
    each_chain([&](const CharDevice *head) {
        for (const CharDevice *cd = head; cd; cd = cd->next)
            if (covers(cd, dev) && (!found || cd->minorct < found->minorct ||
                                    (cd->minorct == found->minorct && cd->serial > found->serial)))
                found = cd;
    });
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

    if (major_to_index(major) < 0)
        report_bug("BUG: register_chrdev: major %u (%d) has slot %d, before the table of majors: "
                   "%s is written outside it",
                   major, static_cast<int>(major), major_to_index(major), name);
    CharDevice **cp = chain_of(major);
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
    // The return address must be read here, in the function the module calls; inside
    // register_region it would point into the kernel.
    return register_region(major, baseminor, count, name, fops,
                           module_of_code(__builtin_return_address(0)));
}
KERNEL_EXPORT(__register_chrdev);

extern "C" void __unregister_chrdev(unsigned int major, unsigned int baseminor, unsigned int count,
                                    const char *)
{
    for (CharDevice **cp = chain_of(major); *cp; cp = &(*cp)->next) {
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
            snprintf(line, sizeof(line), "%3d %s\n", static_cast<int>(cd->major), cd->name);
            text += line;
        }
    }
    return text;
}

std::vector<ChrdevRegion> chrdev_owned_by(const struct module *owner)
{
    std::vector<ChrdevRegion> regions;
    each_chain([&](const CharDevice *head) {
        for (const CharDevice *cd = head; cd; cd = cd->next)
            if (owner && cd->owner == owner)
                regions.push_back({cd->major, cd->baseminor, cd->minorct, cd->name});
    });
    return regions;
}

void chrdev_drop_owned_by(const struct module *owner)
{
    each_chain([&](CharDevice *&head) {
        for (CharDevice **cp = &head; *cp;) {
            CharDevice *cd = *cp;
            if (owner && cd->owner == owner) {
                *cp = cd->next;
                kfree(cd);
            } else {
                cp = &cd->next;
            }
        }
    });
}

void chrdev_reset()
{
    each_chain([](CharDevice *&head) {
        while (head) {
            CharDevice *cd = head;
            head = cd->next;
            kfree(cd);
        }
    });
    before_table.clear();
}

} // namespace kernel
