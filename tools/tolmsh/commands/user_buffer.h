#ifndef TOLMSH_USER_BUFFER_H
#define TOLMSH_USER_BUFFER_H

// A buffer in a process's user memory for one system call, mapped as the script asks (buf=KIND):
// plain read-write memory, or memory that makes the kernel's copy fail or wait.

#include <cstddef>
#include <string>
#include <vector>

#include "board/board.h"

namespace tolmsh
{

struct BufferSpec {
    enum Kind {
        Plain,    // read-write pages
        ReadOnly, // buf=readonly: pages the process may only read
        Short,    // buf=short:N: only the first N bytes are mapped, the page after is not
        Unmapped, // buf=unmapped: an address with nothing mapped
        Kernel,   // buf=kernel: a kernel address (0x80000000), which access_ok refuses
        Fault,    // buf=fault: pages whose every access waits for the console to resolve it
        Address,  // buf=0xADDR: that address, whatever is there
    };
    Kind kind = Plain;
    size_t usable = 0;    // for Short
    UserAddr address = 0; // for Address
};

// "readonly", "short:10", "0x1000" ... (the text after "buf="); false when it is none of these.
bool parse_buffer_spec(const std::string &text, BufferSpec &spec);

class UserBuffer
{
  public:
    // A buffer of size bytes holding data at its start (data.size() <= size), or with fill 0 to
    // 255 that byte in every byte (data then empty). Throws ScriptError when the memory cannot be
    // mapped, before anything is written. A Fault buffer needs the board's emulation.
    UserBuffer(Board &board, Pid pid, const BufferSpec &spec, size_t size, const std::string &data,
               int fill = -1);
    ~UserBuffer();
    UserBuffer(const UserBuffer &) = delete;
    UserBuffer &operator=(const UserBuffer &) = delete;

    UserAddr address() const { return address_; }
    const BufferSpec &spec() const { return spec_; }

    // The first n bytes as the process sees them now; false when it cannot read them all.
    bool read(size_t n, std::string &bytes) const;

    // Whether addr is in the pages of this buffer, and what the page holding it is to be filled
    // with when its user fault is resolved.
    bool holds(UserAddr addr) const;
    std::string page_contents(UserAddr addr) const;

  private:
    // Writes the buffer's first n bytes at addr: data, or the fill byte a page at a time.
    void put(UserAddr addr, size_t n);

    Board &board_;
    Pid pid_;
    BufferSpec spec_;
    size_t size_;
    int fill_;
    UserAddr address_ = 0;
    UserAddr mapped_ = 0; // the mapping the buffer made, to be unmapped
    size_t mapped_len_ = 0;
    std::string data_;
};

// The strings a call takes (paths, a module's parameters), each ended by its NUL, one after
// another in a buffer of the process.
class UserStrings
{
  public:
    UserStrings(Board &board, Pid pid, const std::vector<std::string> &strings);
    // The address of the ith string.
    UserAddr operator[](size_t i) const { return buffer_.address() + offsets_.at(i); }

  private:
    static std::string joined(const std::vector<std::string> &strings);

    UserBuffer buffer_;
    std::vector<UserAddr> offsets_;
};

} // namespace tolmsh

#endif
