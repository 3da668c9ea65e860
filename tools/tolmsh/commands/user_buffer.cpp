#include "commands/user_buffer.h"

#include <algorithm>

#include "commands/errno_names.h"
#include "language/script_error.h"
#include "language/numbers.h"

namespace tolmsh
{

namespace
{

constexpr emu::UserAddr kernel_address = 0x80000000;

size_t round_up(size_t n)
{
    return (n + emu::page_size - 1) / emu::page_size * emu::page_size;
}

void check(long result, const char *what)
{
    if (result < 0)
        throw ScriptError(std::string("cannot ") + what + " user memory: " + error_text(result));
}

} // namespace

bool parse_buffer_spec(const std::string &text, BufferSpec &spec)
{
    BufferSpec s;
    long long n = 0;
    if (text == "plain") {
        s.kind = BufferSpec::Plain;
    } else if (text == "readonly") {
        s.kind = BufferSpec::ReadOnly;
    } else if (text == "unmapped") {
        s.kind = BufferSpec::Unmapped;
    } else if (text == "kernel") {
        s.kind = BufferSpec::Kernel;
    } else if (text == "fault") {
        s.kind = BufferSpec::Fault;
    } else if (text.compare(0, 6, "short:") == 0 && parse_integer(text.substr(6), n, 0, 1 << 20)) {
        s.kind = BufferSpec::Short;
        s.usable = static_cast<size_t>(n);
    } else if (text == "null" || (text.compare(0, 2, "0x") == 0 && parse_u32(text, s.address))) {
        s.kind = BufferSpec::Address;
    } else {
        return false;
    }
    spec = s;
    return true;
}

UserBuffer::UserBuffer(emu::Pid pid, const BufferSpec &spec, size_t size, const std::string &data,
                       int fill)
    : pid_(pid), spec_(spec), size_(size), fill_(fill), data_(data)
{
    size_t len = round_up(size > 0 ? size : 1);
    switch (spec.kind) {
    case BufferSpec::Plain:
    case BufferSpec::ReadOnly:
    case BufferSpec::Fault: {
        long addr = emu::map(pid, 0, len, emu::prot_read | emu::prot_write);
        check(addr, "map");
        mapped_ = address_ = static_cast<emu::UserAddr>(addr);
        mapped_len_ = len;
        put(address_, size);
        if (spec.kind == BufferSpec::ReadOnly)
            check(emu::protect(pid, address_, len, emu::prot_read), "protect");
        if (spec.kind == BufferSpec::Fault)
            check(emu::register_user_faults(pid, address_, len), "register faults on");
        break;
    }
    case BufferSpec::Short: {
        // The usable bytes end where an inaccessible page begins.
        size_t usable = round_up(spec.usable);
        long addr = emu::map(pid, 0, usable + emu::page_size, emu::prot_read | emu::prot_write);
        check(addr, "map");
        mapped_ = static_cast<emu::UserAddr>(addr);
        mapped_len_ = usable + emu::page_size;
        address_ = mapped_ + static_cast<emu::UserAddr>(usable - spec.usable);
        put(address_, std::min(size, spec.usable));
        check(emu::protect(pid, mapped_ + static_cast<emu::UserAddr>(usable), emu::page_size,
                           emu::prot_none),
              "protect");
        break;
    }
    case BufferSpec::Unmapped: {
        long addr = emu::map(pid, 0, len, emu::prot_read | emu::prot_write);
        check(addr, "map");
        address_ = static_cast<emu::UserAddr>(addr);
        check(emu::unmap(pid, address_, len), "unmap");
        break;
    }
    case BufferSpec::Kernel:
        address_ = kernel_address;
        break;
    case BufferSpec::Address:
        address_ = spec.address;
        break;
    }
}

UserBuffer::~UserBuffer()
{
    // A process that ended took its memory with it; nothing to report then.
    if (mapped_len_ > 0)
        emu::unmap(pid_, mapped_, mapped_len_);
}

void UserBuffer::put(emu::UserAddr addr, size_t n)
{
    if (fill_ < 0) {
        n = std::min(n, data_.size());
        if (n > 0)
            check(emu::poke(pid_, addr, data_.data(), n), "fill");
        return;
    }
    const std::string page(emu::page_size, static_cast<char>(fill_));
    for (size_t done = 0; done < n; done += page.size()) {
        const size_t piece = std::min(page.size(), n - done);
        check(emu::poke(pid_, addr + static_cast<emu::UserAddr>(done), page.data(), piece), "fill");
    }
}

bool UserBuffer::read(size_t n, std::string &bytes) const
{
    bytes.assign(n, '\0');
    if (n == 0)
        return true;
    return emu::peek(pid_, address_, bytes.data(), n) == static_cast<long>(n);
}

bool UserBuffer::holds(emu::UserAddr addr) const
{
    return mapped_len_ > 0 && addr >= mapped_ && addr - mapped_ < mapped_len_;
}

std::string UserBuffer::page_contents(emu::UserAddr addr) const
{
    // Only fault buffers are resolved, and they start at their first page.
    size_t offset = (addr - mapped_) / emu::page_size * emu::page_size;
    if (fill_ >= 0)
        return offset >= size_ ? ""
                               : std::string(std::min<size_t>(emu::page_size, size_ - offset),
                                             static_cast<char>(fill_));
    if (offset >= data_.size())
        return "";
    return data_.substr(offset, emu::page_size);
}

} // namespace tolmsh
