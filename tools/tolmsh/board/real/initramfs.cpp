#include "initramfs.h"

#include <cstdio>
#include <sys/stat.h>

namespace tolmsh::real
{

namespace
{

void pad4(std::string &s)
{
    s.append((4 - s.size() % 4) % 4, '\0');
}

} // namespace

void Initramfs::entry(const std::string &path, uint32_t mode, const std::string &data,
                      unsigned rmajor, unsigned rminor)
{
    char header[111];
    // magic, inode, mode, uid, gid, links, mtime, size, dev major/minor, rdev major/minor,
    // name size, check.
    std::snprintf(header, sizeof header,
                  "070701%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X", inode_++, mode, 0,
                  0, S_ISDIR(mode) ? 2 : 1, 0, static_cast<unsigned>(data.size()), 0, 0, rmajor,
                  rminor, static_cast<unsigned>(path.size() + 1), 0);
    bytes_.append(header, 110);
    bytes_.append(path);
    bytes_.push_back('\0');
    pad4(bytes_);
    bytes_.append(data);
    pad4(bytes_);
}

void Initramfs::directory(const std::string &path, unsigned mode)
{
    entry(path, S_IFDIR | mode, "");
}

void Initramfs::file(const std::string &path, const std::string &data, unsigned mode)
{
    entry(path, S_IFREG | mode, data);
}

void Initramfs::char_device(const std::string &path, unsigned major, unsigned minor, unsigned mode)
{
    entry(path, S_IFCHR | mode, "", major, minor);
}

std::string Initramfs::archive() const
{
    Initramfs end = *this;
    end.entry("TRAILER!!!", 0, "");
    return end.bytes_;
}

} // namespace tolmsh::real
