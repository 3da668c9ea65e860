#include "commands/user_buffer.h"

#include <algorithm>

#include "board/board_numbers.h"
#include "board/emulation.h"
#include "commands/errno_names.h"
#include "language/script_error.h"
#include "language/numbers.h"

namespace tolmsh
{

namespace
{

constexpr UserAddr kernel_address = 0x80000000;

size_t round_up(size_t n)
{
    return (n + page_size - 1) / page_size * page_size;
}

void check(long result, const char *what)
{
    if (result < 0)
        throw ScriptError(std::string("cannot ") + what + " user memory: " + error_text(result));
}

} // namespace

bool parse_buffer_spec(const std::string &text, BufferSpec &spec)
{
    // Parsed into a local, so spec is unchanged when the text is not understood.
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

UserBuffer::UserBuffer(Board &board, Pid pid, const BufferSpec &spec, size_t size,
                       const std::string &data, int fill)
    : board_(board), pid_(pid), spec_(spec), size_(size), fill_(fill), data_(data)
{
    size_t len = round_up(size > 0 ? size : 1);
    switch (spec.kind) {
    case BufferSpec::Plain:
    case BufferSpec::ReadOnly:
    case BufferSpec::Fault: {
        long addr = board.map(pid, 0, len, prot_read | prot_write);
        check(addr, "map");
        mapped_ = address_ = static_cast<UserAddr>(addr);
        mapped_len_ = len;
        put(address_, size);
        if (spec.kind == BufferSpec::ReadOnly)
            check(board.protect(pid, address_, len, prot_read), "protect");
        if (spec.kind == BufferSpec::Fault) {
            Emulation *e = board.emulated();
            check(e ? e->register_user_faults(pid, address_, len) : -board_ENOSYS,
                  "register faults on");
        }
        break;
    }
    case BufferSpec::Short: {
        // The usable bytes end where an inaccessible page begins.
        size_t usable = round_up(spec.usable);
        long addr = board.map(pid, 0, usable + page_size, prot_read | prot_write);
        check(addr, "map");
        mapped_ = static_cast<UserAddr>(addr);
        mapped_len_ = usable + page_size;
        address_ = mapped_ + static_cast<UserAddr>(usable - spec.usable);
        put(address_, std::min(size, spec.usable));
        check(board.protect(pid, mapped_ + static_cast<UserAddr>(usable), page_size, prot_none),
              "protect");
        break;
    }
    case BufferSpec::Unmapped: {
        long addr = board.map(pid, 0, len, prot_read | prot_write);
        check(addr, "map");
        address_ = static_cast<UserAddr>(addr);
        check(board.unmap(pid, address_, len), "unmap");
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
        board_.unmap(pid_, mapped_, mapped_len_);
}

void UserBuffer::put(UserAddr addr, size_t n)
{
    if (fill_ < 0) {
        n = std::min(n, data_.size());
        if (n > 0)
            check(board_.poke(pid_, addr, data_.data(), n), "fill");
        return;
    }
    const std::string page(page_size, static_cast<char>(fill_));
    for (size_t done = 0; done < n; done += page.size()) {
        const size_t piece = std::min(page.size(), n - done);
        check(board_.poke(pid_, addr + static_cast<UserAddr>(done), page.data(), piece), "fill");
    }
}

bool UserBuffer::read(size_t n, std::string &bytes) const
{
    bytes.assign(n, '\0');
    if (n == 0)
        return true;
    return board_.peek(pid_, address_, bytes.data(), n) == static_cast<long>(n);
}

bool UserBuffer::holds(UserAddr addr) const
{
    return mapped_len_ > 0 && addr >= mapped_ && addr - mapped_ < mapped_len_;
}

std::string UserBuffer::page_contents(UserAddr addr) const
{
    // Only fault buffers are resolved, and they start at their first page.
    size_t offset = (addr - mapped_) / page_size * page_size;
    if (fill_ >= 0)
        return offset >= size_ ? ""
                               : std::string(std::min<size_t>(page_size, size_ - offset),
                                             static_cast<char>(fill_));
    if (offset >= data_.size())
        return "";
    return data_.substr(offset, page_size);
}

std::string UserStrings::joined(const std::vector<std::string> &strings)
{
    std::string all;
    for (const std::string &s : strings)
        all += s + '\0';
    return all;
}

UserStrings::UserStrings(Board &board, Pid pid, const std::vector<std::string> &strings)
    : buffer_(board, pid, BufferSpec{}, joined(strings).size(), joined(strings))
{
    UserAddr at = 0;
    for (const std::string &s : strings) {
        offsets_.push_back(at);
        at += static_cast<UserAddr>(s.size() + 1);
    }
}

} // namespace tolmsh
