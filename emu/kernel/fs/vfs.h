#ifndef EMU_KERNEL_VFS_H
#define EMU_KERNEL_VFS_H

// What the file system calls do, below the file table: the kernel side of emu/fs.h. Every
// result is 0 or a count, or a negative error number, as the kernel's own.

#include "asm/stat.h"
#include "linux/fs.h"

namespace kernel
{

// Processes make nodes with the usual umask.
constexpr umode_t process_umask = 022;

// open(2) after the descriptor is reserved: lookup (or creation with O_CREAT), then dentry_open.
int do_filp_open(const char *path, int flags, umode_t mode, struct file **result);

// mknod(2): dev is the user-space encoding of the device number (major in bits 8-19).
int do_mknod(const char *path, umode_t mode, unsigned int dev);
int do_mkdir(const char *path, umode_t mode);
int do_unlink(const char *path);
int do_rmdir(const char *path);

// The checks of the kernel's vfs_read and vfs_write, in its order, then the file's operation.
ssize_t vfs_read(struct file *filp, char __user *buf, size_t count, loff_t *pos);
ssize_t vfs_write(struct file *filp, const char __user *buf, size_t count, loff_t *pos);
loff_t vfs_llseek(struct file *filp, loff_t offset, int origin);

// fstat64(2) and stat64(2): the node's attributes as the board's record, copied to statbuf.
long do_fstat64(int fd, struct stat64 __user *statbuf);
long do_stat64(const char *path, struct stat64 __user *statbuf);

// fcntl(2): F_DUPFD and F_DUPFD_CLOEXEC (the lowest free descriptor from arg on), F_GETFD and
// F_SETFD (FD_CLOEXEC), F_GETFL and F_SETFL (of the status flags only O_APPEND, O_NONBLOCK and
// FASYNC change); -EINVAL for any other command.
long do_fcntl(int fd, unsigned int cmd, unsigned long arg);
// dup2(2): newfd refers to oldfd's file, closing what it referred to before.
long do_dup2(int oldfd, int newfd);

// ioctl(2) on an open file: the commands the VFS serves itself, then the file's operation.
long do_vfs_ioctl(struct file *filp, unsigned int fd, unsigned int cmd, unsigned long arg);

} // namespace kernel

#endif
