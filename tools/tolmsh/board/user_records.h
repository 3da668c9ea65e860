#ifndef TOLMSH_BOARD_USER_RECORDS_H
#define TOLMSH_BOARD_USER_RECORDS_H

// Numbers and records in a process's user memory, in a given byte order (Board::byte_order()):
// the one place the console lays a record out in bytes or reads one back. The bytes are what
// poke writes and peek reads; the records are those of board_numbers.h.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "board/board.h"
#include "board/board_numbers.h"

namespace tolmsh
{

// The order of the console's own process, which is the emulated board's.
constexpr ByteOrder host_byte_order()
{
    return std::endian::native == std::endian::big ? ByteOrder::big : ByteOrder::little;
}

// The integer of type T at offset: bytes holds at least offset + sizeof(T) of them.
template <class T>
T load(ByteOrder order, const std::string &bytes, std::size_t offset)
{
    static_assert(std::is_integral_v<T>);
    using U = std::make_unsigned_t<T>;
    U v = 0;
    for (std::size_t i = 0; i < sizeof(T); i++) {
        const std::size_t at = order == ByteOrder::big ? i : sizeof(T) - 1 - i;
        v = static_cast<U>(v << 8 | static_cast<unsigned char>(bytes.at(offset + at)));
    }
    return static_cast<T>(v);
}

template <class T>
void store(ByteOrder order, std::string &bytes, std::size_t offset, T value)
{
    static_assert(std::is_integral_v<T>);
    auto v = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); i++) {
        const std::size_t at = order == ByteOrder::big ? sizeof(T) - 1 - i : i;
        bytes.at(offset + at) = static_cast<char>(v & 0xff);
        v = static_cast<decltype(v)>(v >> 8);
    }
}

// The int an ioctl's argument points to.
std::string int_bytes(ByteOrder order, std::int32_t value);
std::int32_t int_of(ByteOrder order, const std::string &bytes);

// poll's array of entries; as many whole entries as bytes holds.
std::string poll_entries_bytes(ByteOrder order, const std::vector<PollFd> &entries);
std::vector<PollFd> poll_entries_of(ByteOrder order, const std::string &bytes);

// The record fstat64 and stat64 fill: bytes holds sizeof(Stat64) of them.
Stat64 stat64_of(ByteOrder order, const std::string &bytes);
std::string stat64_bytes(ByteOrder order, const Stat64 &st);

} // namespace tolmsh

#endif
