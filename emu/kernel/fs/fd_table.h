#ifndef EMU_KERNEL_FD_TABLE_H
#define EMU_KERNEL_FD_TABLE_H

// A process's file descriptors: each maps to an open file holding one reference. A child gets a
// copy of its parent's table, so both share the open files.

#include <vector>

#include "linux/fs.h"

namespace kernel
{

// Descriptors a process may hold (the default RLIMIT_NOFILE).
constexpr unsigned int nr_open_default = 1024;

struct FileTable {
    // Null for a free descriptor and for one reserved by an open still running.
    std::vector<struct file *> fd;
    std::vector<bool> reserved;
    std::vector<bool> close_on_exec;

    // The lowest free descriptor from start on, now reserved, or -EMFILE.
    int alloc_fd(bool cloexec, unsigned int start = 0);
    // Makes room for descriptor fd.
    void expand(unsigned int fd);
    // Gives an unused reservation back.
    void put_unused_fd(int fd);
    // Fills a reservation with a file (its reference passes to the table).
    void install(int fd, struct file *filp);
    // The open file of a descriptor, or null.
    struct file *lookup(int fd) const;
    // Clears the descriptor and hands its reference to the caller, or null.
    struct file *remove(int fd);
};

// The calling process's table.
FileTable *current_files();

// The file of a descriptor of the calling process with a reference of its own, or null.
struct file *fget(int fd);

// FIOCLEX and FIONCLEX on a descriptor of the calling process.
void set_close_on_exec(unsigned int fd, bool on);

} // namespace kernel

#endif
