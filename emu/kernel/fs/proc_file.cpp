#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fs/open_file.h"
#include "fs/proc.h"
#include "fs/node_fops.h"
#include "linux/kernel.h"
#include "linux/uaccess.h"

namespace kernel
{

namespace
{

// A read_proc callback is asked for at most this much per call.
constexpr size_t proc_block_size = PAGE_SIZE - 1024;
constexpr loff_t max_non_lfs = 0x7fffffff;

ProcNode *proc_of(struct file *filp)
{
    return node_of(filp)->as_proc();
}

// Counts a call into the entry's callbacks; none starts once the entry is removed.
class EntryUse
{
  public:
    explicit EntryUse(ProcNode *entry) : entry_(entry->removed ? nullptr : entry)
    {
        if (entry_)
            entry_->users++;
    }
    ~EntryUse()
    {
        if (entry_ && --entry_->users == 0 && entry_->removed)
            wake_up(&entry_->unload_wait);
    }
    EntryUse(const EntryUse &) = delete;
    EntryUse &operator=(const EntryUse &) = delete;
    explicit operator bool() const { return entry_ != nullptr; }

  private:
    ProcNode *entry_;
};

// The kernel's page/start/offset/count/eof protocol. With *start left null the callback wrote its
// text from the start of the page and returned its length; otherwise *start points at the data
// (within the page), or is a small number: the count of records the callback advanced by.
ssize_t read_proc_text(ProcNode &de, char __user *buf, size_t nbytes, loff_t *ppos)
{
    auto page = std::make_unique<char[]>(PAGE_SIZE);
    const auto page_at = reinterpret_cast<std::uintptr_t>(page.get());
    ssize_t retval = 0;
    int eof = 0;
    while (nbytes > 0 && !eof) {
        int count = static_cast<int>(std::min(proc_block_size, nbytes));
        char *start = nullptr;
        if (!de.pde.read_proc)
            break;
        int n = de.pde.read_proc(page.get(), &start, static_cast<off_t>(*ppos), count, &eof,
                                 de.pde.data);
        if (n == 0)
            break;
        if (n < 0) {
            if (retval == 0)
                retval = n;
            break;
        }
        const auto start_at = reinterpret_cast<std::uintptr_t>(start);
        if (!start) {
            if (n > static_cast<int>(PAGE_SIZE)) {
                printk(KERN_ERR "proc_file_read: Apparent buffer overflow!\n");
                n = PAGE_SIZE;
            }
            loff_t left = n - *ppos;
            if (left <= 0)
                break;
            n = left > count ? count : static_cast<int>(left);
            start = page.get() + *ppos;
        } else if (start_at < page_at) {
            if (n > static_cast<int>(PAGE_SIZE)) {
                printk(KERN_ERR "proc_file_read: Apparent buffer overflow!\n");
                n = PAGE_SIZE;
            }
            if (n > count) {
                // The kernel would copy the whole record past the reader's count; the reader
                // gets count bytes of it.
                printk(KERN_WARNING "proc_file_read: Read count exceeded\n");
                n = count;
            }
        } else {
            auto startoff = static_cast<unsigned long>(start_at - page_at);
            if (n > static_cast<int>(PAGE_SIZE - startoff)) {
                printk(KERN_ERR "proc_file_read: Apparent buffer overflow!\n");
                n = static_cast<int>(PAGE_SIZE - startoff);
            }
            if (n > count)
                n = count;
        }
        const bool advanced_by_records = start_at != 0 && start_at < page_at;
        n -= static_cast<int>(copy_to_user(buf, advanced_by_records ? page.get() : start,
                                           static_cast<unsigned long>(n)));
        if (n == 0) {
            if (retval == 0)
                retval = -EFAULT;
            break;
        }
        *ppos += advanced_by_records ? static_cast<loff_t>(start_at) : n;
        nbytes -= static_cast<size_t>(n);
        buf += n;
        retval += n;
    }
    return retval;
}

// A kernel text: the part at the reader's offset.
ssize_t read_shown_text(ProcNode &de, char __user *buf, size_t nbytes, loff_t *ppos)
{
    std::string text = de.show();
    if (*ppos >= static_cast<loff_t>(text.size()))
        return 0;
    size_t n = std::min(nbytes, text.size() - static_cast<size_t>(*ppos));
    n -= copy_to_user(buf, text.data() + *ppos, n);
    if (n == 0)
        return -EFAULT;
    *ppos += static_cast<loff_t>(n);
    return static_cast<ssize_t>(n);
}

ssize_t proc_file_read(struct file *filp, char __user *buf, size_t nbytes, loff_t *ppos)
{
    ProcNode &de = *proc_of(filp);
    EntryUse use(&de);
    if (!use)
        return -EIO;
    return de.show ? read_shown_text(de, buf, nbytes, ppos) : read_proc_text(de, buf, nbytes, ppos);
}

ssize_t proc_file_write(struct file *filp, const char __user *buf, size_t count, loff_t *)
{
    ProcNode &de = *proc_of(filp);
    EntryUse use(&de);
    if (!use || !de.pde.write_proc)
        return -EIO;
    return de.pde.write_proc(filp, buf, count, de.pde.data);
}

loff_t proc_file_lseek(struct file *filp, loff_t offset, int origin)
{
    if (proc_of(filp)->removed)
        return -EINVAL;
    switch (origin) {
    case 1:
        offset += filp->f_pos;
        [[fallthrough]];
    case 0:
        if (offset < 0 || offset > max_non_lfs)
            return -EINVAL;
        filp->f_pos = offset;
        return offset;
    default:
        return -EINVAL;
    }
}

} // namespace

const struct file_operations proc_file_fops = {
    .llseek = proc_file_lseek,
    .read = proc_file_read,
    .write = proc_file_write,
};

} // namespace kernel
