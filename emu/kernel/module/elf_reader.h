#ifndef EMU_KERNEL_ELF_READER_H
#define EMU_KERNEL_ELF_READER_H

// Integers and strings of an ELF image read in its own byte order, every read checked against the
// image: the ELF readers of the module loader share it.

#include <cstdint>
#include <span>
#include <string>

#include "linux/string.h"

namespace kernel
{

// Reads integers of the file's byte order at file offsets. A read outside the image yields 0 and
// marks the reader bad, so a parse checks once at the end instead of at every field.
class ElfReader
{
  public:
    ElfReader(std::span<const std::uint8_t> image, bool big) : image_(image), big_(big) {}

    std::uint64_t uint(std::uint64_t offset, unsigned width)
    {
        if (!in_range(offset, width)) {
            bad_ = true;
            return 0;
        }
        std::uint64_t v = 0;
        for (unsigned i = 0; i < width; ++i) {
            unsigned shift = big_ ? 8 * (width - 1 - i) : 8 * i;
            v |= std::uint64_t{image_[offset + i]} << shift;
        }
        return v;
    }
    std::uint8_t u8(std::uint64_t o) { return static_cast<std::uint8_t>(uint(o, 1)); }
    std::uint16_t u16(std::uint64_t o) { return static_cast<std::uint16_t>(uint(o, 2)); }
    std::uint32_t u32(std::uint64_t o) { return static_cast<std::uint32_t>(uint(o, 4)); }
    std::uint64_t u64(std::uint64_t o) { return uint(o, 8); }

    // A NUL-terminated string that starts inside [table, table + size).
    std::string string(std::uint64_t table, std::uint64_t size, std::uint64_t index)
    {
        if (index >= size || !in_range(table, size)) {
            bad_ = true;
            return {};
        }
        const char *begin = reinterpret_cast<const char *>(image_.data() + table + index);
        return std::string(begin, strnlen(begin, size - index));
    }

    bool in_range(std::uint64_t offset, std::uint64_t count) const
    {
        return offset <= image_.size() && count <= image_.size() - offset;
    }
    bool bad() const { return bad_; }

  private:
    std::span<const std::uint8_t> image_;
    bool big_;
    bool bad_ = false;
};

} // namespace kernel

#endif
