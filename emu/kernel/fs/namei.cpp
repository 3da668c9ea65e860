/*
 * Turns a path into nodes in two stages: split cuts the text into names and checks lengths, then
 * walk follows the names down from the root. path_lookup walks them all, while path_parent stops
 * one short and hands back the last name unresolved, so that it need not exist. Both write their
 * result only on success.
 */
#include <memory>
#include <string>
#include <vector>

#include "fs/namei.h"
#include "linux/errno.h"
#include "linux/string.h"

namespace kernel
{

namespace
{

struct Components {
    std::vector<std::string> names;
    bool trailing_slash = false;
};

// "/dev//tolm0/" gives "dev" and "tolm0" with trailing_slash set; "/" gives no names and, being
// one character long, no trailing slash.
int split(const char *path, Components *out)
{
    if (!path)
        return -EFAULT;
    if (!*path)
        return -ENOENT;
    size_t len = strlen(path);
    // The limit includes the terminating null: 4095 characters pass, 4096 do not.
    if (len >= path_max)
        return -ENAMETOOLONG;
    const char *p = path;
    while (*p) {
        while (*p == '/')
            p++;
        const char *start = p;
        while (*p && *p != '/')
            p++;
        if (p == start)
            break;
        if (static_cast<size_t>(p - start) > name_max)
            return -ENAMETOOLONG;
        out->names.emplace_back(start, p);
    }
    out->trailing_slash = len > 1 && path[len - 1] == '/';
    return 0;
}

// Walks names[0, count) from the root: every step must be a directory.
int walk(const std::vector<std::string> &names, size_t count, std::shared_ptr<Node> *result)
{
    std::shared_ptr<Node> node = root_shared();
    for (size_t i = 0; i < count; i++) {
        if (!node->is_dir())
            return -ENOTDIR;
        const std::string &name = names[i];
        if (name == ".")
            continue;
        // At the root, ".." stays where it is.
        if (name == "..") {
            if (node->parent)
                node = node->parent->shared_from_this();
            continue;
        }
        std::shared_ptr<Node> next = child_named(*node, name);
        if (!next)
            return -ENOENT;
        node = std::move(next);
    }
    *result = std::move(node);
    return 0;
}

} // namespace

int path_lookup(const char *path, std::shared_ptr<Node> *node)
{
    Components parts;
    int err = split(path, &parts);
    if (err)
        return err;
    std::shared_ptr<Node> found;
    err = walk(parts.names, parts.names.size(), &found);
    if (err)
        return err;
    if (parts.trailing_slash && !found->is_dir())
        return -ENOTDIR;
    *node = std::move(found);
    return 0;
}

int path_parent(const char *path, ParentPath *parent)
{
    Components parts;
    int err = split(path, &parts);
    if (err)
        return err;
    size_t count = parts.names.size();
    ParentPath result;
    if (count == 0) {
        result.dir = root_shared();
        *parent = std::move(result);
        return 0;
    }
    err = walk(parts.names, count - 1, &result.dir);
    if (err)
        return err;
    // walk checks a node only before stepping on from it, so the one it ends at is still
    // unchecked.
    if (!result.dir->is_dir())
        return -ENOTDIR;
    result.last = parts.names[count - 1];
    result.last_is_name = result.last != "." && result.last != "..";
    result.trailing_slash = parts.trailing_slash;
    *parent = std::move(result);
    return 0;
}

} // namespace kernel
