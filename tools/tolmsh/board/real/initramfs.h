#pragma once

// The board's initial RAM file system as the kernel unpacks it: a newc cpio archive, written
// without cpio or root (device nodes are entries of the archive).

#include <cstdint>
#include <string>

namespace tolmsh::real
{

class Initramfs
{
  public:
    void directory(const std::string &path, unsigned mode = 0755);
    void file(const std::string &path, const std::string &data, unsigned mode = 0644);
    void char_device(const std::string &path, unsigned major, unsigned minor, unsigned mode = 0600);
    // The archive, ended with its trailer.
    std::string archive() const;

  private:
    void entry(const std::string &path, uint32_t mode, const std::string &data, unsigned rmajor = 0,
               unsigned rminor = 0);
    std::string bytes_;
    uint32_t inode_ = 1;
};

} // namespace tolmsh::real
