#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <emu/console.h>
#include "drivers/tty_console.h"
#include "kernel/cpu.h"
#include "kernel/debug.h"
#include "fs/node.h"
#include "fs/namei.h"
#include "linux/fs.h"
#include "linux/kernel.h"
#include "linux/sched.h"
#include "linux/semaphore.h"
#include "linux/uaccess.h"

namespace kernel
{

namespace
{

// A write reaches the line this much at a time; a chunk the copy cannot take whole is not
// written, and what the chunks before it wrote is the result.
constexpr size_t write_chunk = 2048;

// One writer at a time, so a write's text is never split by another's, also when a copy waits
// on a user fault. It guards write_buf.
struct semaphore write_lock;
char write_buf[write_chunk];

// The console output not yet taken; guarded by the CPU. Never destroyed, as a hung process may
// still write at the end of the program.
std::vector<emu::ConsoleText> &output()
{
    static auto *o = new std::vector<emu::ConsoleText>;
    return *o;
}

void emit(pid_t pid, const char *text, size_t n)
{
    if (n == 0)
        return;
    std::vector<emu::ConsoleText> &out = output();
    if (out.empty() || out.back().pid != pid)
        out.push_back(emu::ConsoleText{pid, {}});
    out.back().text.append(text, n);
}

// No keyboard on the serial line: nothing is ever typed, so every read is at end of file.
ssize_t console_read(struct file *, char __user *, size_t, loff_t *)
{
    return 0;
}

ssize_t console_write(struct file *filp, const char __user *buf, size_t count, loff_t *)
{
    if (down_trylock(&write_lock)) {
        if (filp->f_flags & O_NONBLOCK)
            return -EAGAIN;
        if (down_interruptible(&write_lock))
            return -ERESTARTSYS;
    }
    size_t written = 0;
    bool fault = false;
    do {
        size_t size = std::min(count - written, write_chunk);
        if (copy_from_user(write_buf, buf + written, size)) {
            fault = true;
            break;
        }
        emit(current->pid, write_buf, size);
        written += size;
        // A signal ends the write after a chunk, so something was written by then.
    } while (written < count && !signal_pending(current));
    up(&write_lock);
    return written == 0 && fault ? -EFAULT : static_cast<ssize_t>(written);
}

// A terminal has no file position.
int console_open(struct inode *, struct file *filp)
{
    filp->f_mode &= ~(FMODE_LSEEK | FMODE_PREAD | FMODE_PWRITE);
    return 0;
}

const struct file_operations console_fops = {
    .llseek = no_llseek,
    .read = console_read,
    .write = console_write,
    .open = console_open,
};

// /dev/tty is the opener's controlling terminal. The console never becomes one, and nothing
// else on the board is a terminal, so no process has one.
int tty_open(struct inode *, struct file *)
{
    return -ENXIO;
}

const struct file_operations tty_fops = {
    .llseek = no_llseek,
    .open = tty_open,
};

void make_node(const char *name, umode_t mode, dev_t dev)
{
    std::shared_ptr<Node> dir;
    if (path_lookup("/dev", &dir) == 0)
        add_child(*dir, std::make_shared<Node>(name, mode, dev));
}

} // namespace

void tty_console_init()
{
    output().clear();
    sema_init(&write_lock, 1);
    if (__register_chrdev(tty_aux_major, tty_minor, 1, "/dev/tty", &tty_fops) < 0)
        panic("Couldn't register /dev/tty driver");
    make_node("tty", S_IFCHR | 0666, MKDEV(tty_aux_major, tty_minor));
    if (__register_chrdev(tty_aux_major, console_minor, 1, "/dev/console", &console_fops) < 0)
        panic("Couldn't register /dev/console driver");
    make_node("console", S_IFCHR | 0600, MKDEV(tty_aux_major, console_minor));
}

std::vector<emu::ConsoleText> console_take_output()
{
    return with_cpu([] {
        std::vector<emu::ConsoleText> taken;
        taken.swap(output());
        return taken;
    });
}

} // namespace kernel
