/*
 * Opens a path in three steps: find or create the node, check and truncate it, then let
 * dentry_open make the open file. With O_CREAT the search stops at the parent directory, because
 * the last name may not exist yet.
 */
#include <memory>
#include <string>
#include <vector>

#include "fs/open_file.h"
#include "fs/namei.h"
#include "fs/ramfs.h"
#include "fs/vfs.h"

namespace kernel
{

namespace
{

// The access an open asks for: the access mode as the lookup sees it (3 asks for both), and a
// truncation writes.
bool open_writes(int flags)
{
    int acc = flags & O_ACCMODE;
    return acc == O_WRONLY || acc == O_RDWR || acc == O_ACCMODE || (flags & O_TRUNC);
}

// The kernel's may_open. Processes run as root, so permission bits refuse nothing.
int may_open(Node &node, int flags)
{
    if (node.is_dir() && open_writes(flags))
        return -EISDIR;
    // A node with a regular mode need not be a RegularNode; for other kinds the truncation does
    // nothing.
    if ((flags & O_TRUNC) && S_ISREG(node.inode.i_mode)) {
        if (auto *regular = dynamic_cast<RegularNode *>(&node))
            regular->data.clear();
    }
    return 0;
}

int create_regular(const ParentPath &where, umode_t mode, std::shared_ptr<Node> *created)
{
    if (where.dir->as_proc())
        return -EACCES;
    // The umask takes bits away: mode 0666 under a umask of 022 leaves 0644.
    auto node =
        std::make_shared<RegularNode>(where.last, static_cast<umode_t>(mode & ~process_umask));
    add_child(*where.dir, node);
    *created = std::move(node);
    return 0;
}

} // namespace

int do_filp_open(const char *path, int flags, umode_t mode, struct file **result)
{
    std::shared_ptr<Node> node;
    int err;
    if (!(flags & O_CREAT)) {
        err = path_lookup(path, &node);
        if (err)
            return err;
        if ((flags & O_DIRECTORY) && !node->is_dir())
            return -ENOTDIR;
    } else {
        ParentPath where;
        err = path_parent(path, &where);
        if (err)
            return err;
        // "/", "." and ".." name directories, and a trailing slash asks for one, which O_CREAT
        // cannot make; this holds even when the name does not exist.
        if (!where.last_is_name || where.trailing_slash)
            return -EISDIR;
        node = child_named(*where.dir, where.last);
        if (!node) {
            err = create_regular(where, mode, &node);
            if (err)
                return err;
        } else if (flags & O_EXCL) {
            // Tested before the directory case, so an existing directory gives -EEXIST with O_EXCL
            // and -EISDIR without it.
            return -EEXIST;
        } else if (node->is_dir()) {
            return -EISDIR;
        }
    }
    err = may_open(*node, flags);
    if (err)
        return err;
    return dentry_open(std::move(node), flags, result);
}

} // namespace kernel
