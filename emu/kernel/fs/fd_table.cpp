#include <bitset>
#include <condition_variable>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fs/fd_table.h"
#include "fs/open_file.h"
#include "kernel/sched.h"

namespace kernel
{

int FileTable::alloc_fd(bool cloexec, unsigned int start)
{
    size_t fdn = start;
    while (fdn < fd.size() && (fd[fdn] || reserved[fdn]))
        fdn++;
    if (fdn >= nr_open_default)
        return -EMFILE;
    expand(static_cast<unsigned int>(fdn));
    reserved[fdn] = true;
    close_on_exec[fdn] = cloexec;
    return static_cast<int>(fdn);
}

void FileTable::expand(unsigned int fdn)
{
    if (fdn >= fd.size()) {
        fd.resize(fdn + 1, nullptr);
        reserved.resize(fdn + 1, false);
        close_on_exec.resize(fdn + 1, false);
    }
}

void FileTable::put_unused_fd(int fdn)
{
    reserved[static_cast<size_t>(fdn)] = false;
}

void FileTable::install(int fdn, struct file *filp)
{
    auto i = static_cast<size_t>(fdn);
    // The table takes over the caller's reference.
    reserved[i] = false;
    fd[i] = filp;
}

struct file *FileTable::lookup(int fdn) const
{
    if (fdn < 0 || static_cast<size_t>(fdn) >= fd.size())
        return nullptr;
    // Null too for a number reserved but not yet installed.
    return fd[static_cast<size_t>(fdn)];
}

struct file *FileTable::remove(int fdn)
{
    struct file *filp = lookup(fdn);
    if (filp) {
        fd[static_cast<size_t>(fdn)] = nullptr;
        close_on_exec[static_cast<size_t>(fdn)] = false;
    }
    // The table's reference passes to the caller.
    return filp;
}

FileTable *current_files()
{
    return current_task()->files;
}

struct file *fget(int fdn)
{
    FileTable *files = current_files();
    struct file *filp = files ? files->lookup(fdn) : nullptr;
    // The caller must drop this reference with fput.
    if (filp)
        get_file(filp);
    return filp;
}

void set_close_on_exec(unsigned int fdn, bool on)
{
    FileTable *files = current_files();
    // The lookup also bounds fdn before it is used as an index.
    if (files && files->lookup(static_cast<int>(fdn)))
        files->close_on_exec[fdn] = on;
}

} // namespace kernel
