#ifndef EMU_KERNEL_NAMEI_H
#define EMU_KERNEL_NAMEI_H

// Path lookup in the file tree. Every process works from the root, so relative paths start there.

#include <memory>
#include <string>

#include "fs/node.h"

namespace kernel
{

constexpr size_t path_max = 4096;
constexpr size_t name_max = 255;

// The node at path, or -ENOENT, -ENOTDIR (a component, or a trailing slash, names a non-directory),
// -ENAMETOOLONG, -EFAULT (no path at all).
int path_lookup(const char *path, std::shared_ptr<Node> *node);

// For making and removing names: the directory that holds the last component.
struct ParentPath {
    std::shared_ptr<Node> dir;
    std::string last;            // empty for "/"
    bool last_is_name = false;   // false for "/", "." and ".."
    bool trailing_slash = false; // the path ended in "/" after the last component
};
int path_parent(const char *path, ParentPath *parent);

} // namespace kernel

#endif
