#ifndef _EMU_LINUX_FS_H
#define _EMU_LINUX_FS_H

#include "types.h"
#include "kdev_t.h"
#include "dcache.h"
#include "path.h"
#include "stat.h"
#include "fcntl.h"
#include "errno.h"
#include "module.h"
#include "../asm/atomic.h"

#define FMODE_READ  0x1u
#define FMODE_WRITE 0x2u
/* Set on every open file; read and write are decided by the two bits above alone. */
#define FMODE_LSEEK  0x4u
#define FMODE_PREAD  0x8u
#define FMODE_PWRITE 0x10u

#define CHRDEV_MAJOR_HASH_SIZE 255

__KERNEL_API_BEGIN

struct poll_table_struct;
struct module;
typedef unsigned int fmode_t;
typedef void *fl_owner_t;

struct inode {
    dev_t i_rdev;
    umode_t i_mode;
    unsigned long i_ino;
    atomic_t i_count;
    void *i_private;
    /* The emulated kernel's node record. */
    void *emu;
};

struct file {
    struct path f_path;
#define f_dentry f_path.dentry
#define f_vfsmnt f_path.mnt
    const struct file_operations *f_op;
    unsigned int f_flags;
    fmode_t f_mode;
    loff_t f_pos;
    atomic_t f_count;
    void *private_data;
    /* The emulated kernel's open-file record. */
    void *emu;
};

struct file_operations {
    struct module *owner;
    loff_t (*llseek)(struct file *, loff_t, int);
    ssize_t (*read)(struct file *, char __user *, size_t, loff_t *);
    ssize_t (*write)(struct file *, const char __user *, size_t, loff_t *);
    unsigned int (*poll)(struct file *, struct poll_table_struct *);
    /* Called with the big kernel lock held. */
    int (*ioctl)(struct inode *, struct file *, unsigned int, unsigned long);
    long (*unlocked_ioctl)(struct file *, unsigned int, unsigned long);
    long (*compat_ioctl)(struct file *, unsigned int, unsigned long);
    int (*open)(struct inode *, struct file *);
    int (*flush)(struct file *, fl_owner_t id);
    /* Called when the last reference to the open file goes. */
    int (*release)(struct inode *, struct file *);
    int (*fasync)(int, struct file *, int);
};

/*
 * Minors baseminor to baseminor + count - 1 of a major. Major 0 lets the kernel choose the first
 * free one from 254 down and returns it; a given major returns 0, or -EBUSY when the range is
 * taken.
 */
int __register_chrdev(unsigned int major, unsigned int baseminor, unsigned int count,
                      const char *name, const struct file_operations *fops);
/* Frees the registration of exactly that range; the name is not compared. */
void __unregister_chrdev(unsigned int major, unsigned int baseminor, unsigned int count,
                         const char *name);

static inline int register_chrdev(unsigned int major, const char *name,
                                  const struct file_operations *fops)
{
    return __register_chrdev(major, 0, 256, name, fops);
}

static inline void unregister_chrdev(unsigned int major, const char *name)
{
    __unregister_chrdev(major, 0, 256, name);
}

loff_t no_llseek(struct file *file, loff_t offset, int origin);
loff_t default_llseek(struct file *file, loff_t offset, int origin);

static inline unsigned int iminor(const struct inode *inode)
{
    return MINOR(inode->i_rdev);
}

static inline unsigned int imajor(const struct inode *inode)
{
    return MAJOR(inode->i_rdev);
}

__KERNEL_API_END

/* A table with an owner holds a reference on that module while a file uses it. */
#define fops_get(fops) (((fops) && try_module_get((fops)->owner)) ? (fops) : NULL)
#define fops_put(fops)                                                                             \
    do {                                                                                           \
        if (fops)                                                                                  \
            module_put((fops)->owner);                                                             \
    } while (0)

#endif
