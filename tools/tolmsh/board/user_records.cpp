#include "board/user_records.h"

namespace tolmsh
{

std::string int_bytes(ByteOrder order, std::int32_t value)
{
    std::string bytes(sizeof value, '\0');
    store(order, bytes, 0, value);
    return bytes;
}

std::int32_t int_of(ByteOrder order, const std::string &bytes)
{
    return load<std::int32_t>(order, bytes, 0);
}

std::string poll_entries_bytes(ByteOrder order, const std::vector<PollFd> &entries)
{
    std::string bytes(entries.size() * sizeof(PollFd), '\0');
    for (std::size_t i = 0; i < entries.size(); i++) {
        const std::size_t at = i * sizeof(PollFd);
        store(order, bytes, at + offsetof(PollFd, fd), entries[i].fd);
        store(order, bytes, at + offsetof(PollFd, events), entries[i].events);
        store(order, bytes, at + offsetof(PollFd, revents), entries[i].revents);
    }
    return bytes;
}

std::vector<PollFd> poll_entries_of(ByteOrder order, const std::string &bytes)
{
    std::vector<PollFd> entries(bytes.size() / sizeof(PollFd));
    for (std::size_t i = 0; i < entries.size(); i++) {
        const std::size_t at = i * sizeof(PollFd);
        entries[i].fd = load<std::int32_t>(order, bytes, at + offsetof(PollFd, fd));
        entries[i].events = load<std::int16_t>(order, bytes, at + offsetof(PollFd, events));
        entries[i].revents = load<std::int16_t>(order, bytes, at + offsetof(PollFd, revents));
    }
    return entries;
}

Stat64 stat64_of(ByteOrder order, const std::string &bytes)
{
    Stat64 st{};
#define BOARD_STAT64_FIELD(type, name)                                                             \
    st.name = load<Stat64::type>(order, bytes, offsetof(Stat64, name));
#define BOARD_STAT64_PAD(name, n)
#include "../../../emu/include/asm/stat64.def"
#undef BOARD_STAT64_FIELD
#undef BOARD_STAT64_PAD
    return st;
}

std::string stat64_bytes(ByteOrder order, const Stat64 &st)
{
    std::string bytes(sizeof(Stat64), '\0');
#define BOARD_STAT64_FIELD(type, name) store(order, bytes, offsetof(Stat64, name), st.name);
#define BOARD_STAT64_PAD(name, n)
#include "../../../emu/include/asm/stat64.def"
#undef BOARD_STAT64_FIELD
#undef BOARD_STAT64_PAD
    return bytes;
}

} // namespace tolmsh
