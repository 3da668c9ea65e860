/*
 * Holds the file tree and its root. Ownership runs downwards through the shared pointers in
 * children; parent is a bare pointer back up, which add_child and remove_child keep in step with
 * that list. Each node embeds its inode and dentry, so these live exactly as long as the node.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fs/node.h"
#include "fs/node_fops.h"

namespace kernel
{

namespace
{
unsigned long last_ino = 0;
std::shared_ptr<Node> tree_root;
} // namespace

Node::Node(std::string node_name, umode_t mode, dev_t rdev) : name(std::move(node_name))
{
    inode.i_mode = mode;
    inode.i_rdev = rdev;
    inode.i_ino = ++last_ino;
    atomic_set(&inode.i_count, 1);
    inode.emu = this;
    dentry.d_inode = &inode;
}

Node::~Node() = default;

const struct file_operations *Node::default_fops() const
{
    switch (inode.i_mode & S_IFMT) {
    case S_IFDIR:
        return &dir_fops;
    case S_IFCHR:
        return &def_chr_fops;
    case S_IFBLK:
    case S_IFIFO:
    case S_IFSOCK:
        return &no_device_fops;
    default:
        return nullptr;
    }
}

std::shared_ptr<Node> child_named(const Node &dir, const std::string &name)
{
    for (const auto &child : dir.children)
        if (child->name == name)
            return child;
    return nullptr;
}

void add_child(Node &dir, std::shared_ptr<Node> child)
{
    child->parent = &dir;
    dir.children.insert(dir.children.begin(), std::move(child));
}

void remove_child(Node &child)
{
    Node *dir = child.parent;
    if (!dir)
        return;
    // Cleared before the erase, after which child may no longer exist.
    child.parent = nullptr;
    auto it = std::find_if(dir->children.begin(), dir->children.end(),
                           [&](const std::shared_ptr<Node> &n) { return n.get() == &child; });
    if (it != dir->children.end())
        dir->children.erase(it); // may be the last reference: child is gone after this
}

// Climbs by parent and prepends each name: "/tolm0", then "/dev/tolm0". The topmost node adds
// nothing, and a node without a parent that is not the root gives its bare name.
std::string path_of(const Node &node)
{
    if (!node.parent)
        return &node == tree_root.get() ? "/" : node.name;
    std::string path;
    for (const Node *n = &node; n->parent; n = n->parent)
        path = "/" + n->name + path;
    return path;
}

// Needs a root set by set_root; root_shared gives null when there is none.
Node &root_node()
{
    return *tree_root;
}

std::shared_ptr<Node> root_shared()
{
    return tree_root;
}

void set_root(std::shared_ptr<Node> root)
{
    tree_root = std::move(root);
}

} // namespace kernel
