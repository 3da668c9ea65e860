#ifndef EMU_KERNEL_FS_NODE_H
#define EMU_KERNEL_FS_NODE_H

// Nodes of the file tree: directories, device nodes, regular files and the proc entries. A node
// lives while it is in the tree or an open file holds it (an unlinked node stays usable by its open
// files).

#include <memory>
#include <string>
#include <vector>

#include "linux/fs.h"

namespace kernel
{

struct ProcNode;

struct Node : std::enable_shared_from_this<Node> {
    Node(std::string name, umode_t mode, dev_t rdev);
    virtual ~Node();
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    bool is_dir() const { return S_ISDIR(inode.i_mode); }
    // The proc tree: its directories refuse mknod, mkdir, unlink and file creation.
    virtual ProcNode *as_proc() { return nullptr; }
    // The table a fresh open file gets before the node's own open runs.
    virtual const struct file_operations *default_fops() const;
    // FIOQSIZE and FIONREAD see this as the file's size.
    virtual loff_t size() const { return 0; }

    std::string name;
    Node *parent = nullptr; // null for the root and for a node taken out of the tree
    // A directory's entries, newest first: the first match of a name is the one a lookup finds.
    std::vector<std::shared_ptr<Node>> children;
    struct inode inode {
    };
    // The node's one name; open files reach the inode through it.
    struct dentry dentry {
    };
};

inline Node *node_of(const struct inode *inode)
{
    return static_cast<Node *>(inode->emu);
}

// The block size of the file system the node is on: proc's 1024, ramfs's page.
inline int block_size(Node &node)
{
    return node.as_proc() ? 1024 : 4096;
}

// The entry of dir named name, or null.
std::shared_ptr<Node> child_named(const Node &dir, const std::string &name);
// Adds child to dir as its newest entry.
void add_child(Node &dir, std::shared_ptr<Node> child);
// Takes child out of its directory; open files keep it alive.
void remove_child(Node &child);
// Its path from the root of the tree ("/dev/tolm0").
std::string path_of(const Node &node);

// The root of the tree ("/" with "dev" and "proc" made at boot).
Node &root_node();
std::shared_ptr<Node> root_shared();
void set_root(std::shared_ptr<Node> root);

} // namespace kernel

#endif
