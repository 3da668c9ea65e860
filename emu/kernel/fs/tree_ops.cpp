/*
 * Creates and removes nodes by path for mknod, mkdir, unlink and rmdir. Each call splits the path
 * with path_parent, looks the last name up in the parent directory, and changes the tree only
 * after all its checks have passed. The order of the checks decides which error a caller sees.
 * Directories of the proc tree are refused throughout, as their entries come from proc.cpp.
 */
#include <memory>
#include <string>
#include <vector>

#include "fs/node.h"
#include "fs/namei.h"
#include "fs/ramfs.h"
#include "fs/vfs.h"

namespace kernel
{

namespace
{

// The user-space encoding of a device number: minor bits 0-7 and 20-31, major bits 8-19.
dev_t decode_dev(unsigned int dev)
{
    // For dev 0x100803 the major is 8, and the minor is 0x03 joined with 0x100 from the high bits,
    // so 259.
    unsigned int major = (dev & 0xfff00) >> 8;
    unsigned int minor = (dev & 0xff) | ((dev >> 12) & 0xfff00);
    return MKDEV(major, minor);
}

// The kernel's lookup_create: a new name, not yet in the directory.
int lookup_create(const char *path, bool is_dir, ParentPath *where)
{
    int err = path_parent(path, where);
    if (err)
        return err;
    // Tested before the trailing slash, so an existing "a/" gives -EEXIST; only a missing one
    // gives -ENOENT, and mkdir accepts it.
    if (!where->last_is_name || child_named(*where->dir, where->last))
        return -EEXIST;
    if (!is_dir && where->trailing_slash)
        return -ENOENT;
    return 0;
}

// The victim of unlink or rmdir (the kernel's lookup_hash and may_delete up to the type checks).
int lookup_victim(const ParentPath &where, std::shared_ptr<Node> *victim)
{
    *victim = child_named(*where.dir, where.last);
    return *victim ? 0 : -ENOENT;
}

} // namespace

int do_mknod(const char *path, umode_t mode, unsigned int dev)
{
    if (S_ISDIR(mode))
        return -EPERM;
    ParentPath where;
    int err = lookup_create(path, false, &where);
    if (err)
        return err;
    // The umask clears permission bits only, so 0666 becomes 0644 and the type tested below is
    // untouched.
    mode = static_cast<umode_t>(mode & ~process_umask);
    std::shared_ptr<Node> node;
    switch (mode & S_IFMT) {
    case 0:
    case S_IFREG:
        // proc.cpp uses the children of proc directories as ProcNodes without a check, so no other
        // node type may be added to one.
        if (where.dir->as_proc())
            return -EACCES;
        node = std::make_shared<RegularNode>(where.last, mode);
        break;
    case S_IFCHR:
    case S_IFBLK:
    case S_IFIFO:
    case S_IFSOCK:
        if (where.dir->as_proc())
            return -EPERM;
        node = std::make_shared<Node>(where.last, mode,
                                      S_ISCHR(mode) || S_ISBLK(mode) ? decode_dev(dev) : 0);
        break;
    default:
        return -EINVAL;
    }
    add_child(*where.dir, std::move(node));
    return 0;
}

int do_mkdir(const char *path, umode_t mode)
{
    ParentPath where;
    int err = lookup_create(path, true, &where);
    if (err)
        return err;
    if (where.dir->as_proc())
        return -EPERM;
    // Set-user-ID and set-group-ID bits are dropped and the sticky bit is kept: 06777 becomes
    // 0755, 01777 becomes 01755.
    auto mode_bits = static_cast<umode_t>(mode & ~process_umask & (S_IRWXUGO | S_ISVTX));
    add_child(*where.dir, std::make_shared<Node>(where.last, S_IFDIR | mode_bits, 0));
    return 0;
}

int do_unlink(const char *path)
{
    ParentPath where;
    int err = path_parent(path, &where);
    if (err)
        return err;
    if (!where.last_is_name)
        return -EISDIR;
    std::shared_ptr<Node> victim;
    err = lookup_victim(where, &victim);
    // A trailing slash never leads to a removal: a missing name gives -ENOENT, a directory -EISDIR
    // and anything else -ENOTDIR.
    if (where.trailing_slash)
        return err ? err : victim->is_dir() ? -EISDIR : -ENOTDIR;
    if (err)
        return err;
    if (victim->is_dir())
        return -EISDIR;
    if (where.dir->as_proc())
        return -EPERM;
    remove_child(*victim);
    return 0;
}

int do_rmdir(const char *path)
{
    ParentPath where;
    int err = path_parent(path, &where);
    if (err)
        return err;
    if (where.last.empty())
        return -EBUSY;
    if (where.last == ".")
        return -EINVAL;
    if (where.last == "..")
        return -ENOTEMPTY;
    std::shared_ptr<Node> victim;
    err = lookup_victim(where, &victim);
    if (err)
        return err;
    // The type is checked before the proc test, so a file under /proc gives -ENOTDIR and a
    // directory there -EPERM.
    if (!victim->is_dir())
        return -ENOTDIR;
    if (where.dir->as_proc())
        return -EPERM;
    if (victim->as_proc())
        return -EBUSY; // the mount point of the proc tree
    if (!victim->children.empty())
        return -ENOTEMPTY;
    remove_child(*victim);
    return 0;
}

} // namespace kernel
