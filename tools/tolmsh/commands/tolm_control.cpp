#include "commands/tolm_control.h"

#include <algorithm>
#include <cstring>

#include "board/user_records.h"

#include "language/escape.h"
#include "language/numbers.h"
#include "language/script_error.h"

#include "tolm_ioctl.h"

namespace tolmsh
{

namespace
{

struct Counter {
    const char *name;
    size_t offset;
};

#define TOLM_COUNTER(field) {#field, offsetof(netinfo_counters, field)},

// In the record's order.
const Counter counters[] = {TOLM_NETINFO_COUNTER_LIST(TOLM_COUNTER)};

#undef TOLM_COUNTER

// Stops the build when the table and the header disagree on the number of counters.
static_assert(sizeof(counters) / sizeof(counters[0]) == TOLM_NETINFO_COUNTERS);

// The name's bytes zero-filled to 16: a name of 16 has no zero byte.
std::string name_record(const std::string &arg, const std::string &name, size_t size)
{
    if (name.size() > TOLM_IF_NAME_SIZE)
        throw ScriptError("ioctl: interface name over " + std::to_string(TOLM_IF_NAME_SIZE) +
                          " bytes in '" + arg + "'");
    std::string record(size, '\0');
    // Replaces as many zeros as the name has bytes, so the length does not change: "lo" in a
    // 16-byte record leaves 14 zeros.
    record.replace(0, name.size(), name);
    return record;
}

// The name up to its first zero byte, quoted; strace's "..." after a name that has none.
std::string name_text(const std::string &record)
{
    const char *name = record.data();
    // The bound is needed for a name that fills the field: without it the scan would run on into
    // whatever follows.
    size_t len = strnlen(name, TOLM_IF_NAME_SIZE);
    std::string text = quote_bytes(reinterpret_cast<const uint8_t *>(name), len, TOLM_IF_NAME_SIZE);
    return len == TOLM_IF_NAME_SIZE ? text + "..." : text;
}

} // namespace

bool control_record(ByteOrder order, const std::string &arg, std::string &record)
{
    size_t colon = arg.find(':');
    if (colon == std::string::npos)
        return false;
    std::string kind = arg.substr(0, colon), rest = arg.substr(colon + 1);
    if (kind == "netinfo") {
        record = name_record(arg, rest, sizeof(netinfo_request));
    } else if (kind == "reset") {
        record = name_record(arg, rest, sizeof(if_name));
    } else if (kind == "poll") {
        size_t comma = rest.find(',');
        uint32_t period = 0, count = 0;
        if (comma == std::string::npos || !parse_u32(rest.substr(0, comma), period) ||
            !parse_u32(rest.substr(comma + 1), count))
            throw ScriptError("ioctl: bad '" + arg + "' (poll:PERIOD_MS,IF_COUNT)");
        record.assign(sizeof(netstat_poll_request), '\0');
        store(order, record, offsetof(netstat_poll_request, period_ms), period);
        store(order, record, offsetof(netstat_poll_request, if_count), count);
    } else {
        return false;
    }
    return true;
}

size_t control_record_size(uint32_t cmd)
{
    switch (cmd) {
    case TOLM_IOC_NETINFO:
        return sizeof(netinfo_request);
    case TOLM_IOC_NETSTAT_POLL:
        return sizeof(netstat_poll_request);
    case TOLM_IOC_RESET_STATS:
        return sizeof(if_name);
    default:
        return 0;
    }
}

std::string control_entry_text(ByteOrder order, uint32_t cmd, const std::string &record)
{
    if (cmd == TOLM_IOC_NETSTAT_POLL) {
        auto period = load<int32_t>(order, record, offsetof(netstat_poll_request, period_ms));
        auto count = load<int32_t>(order, record, offsetof(netstat_poll_request, if_count));
        return "{period_ms=" + std::to_string(period) + ", if_count=" + std::to_string(count) + "}";
    }
    return "{if_name=" + name_text(record) + "}";
}

std::string control_exit_text(ByteOrder order, uint32_t cmd, const std::string &record)
{
    if (cmd != TOLM_IOC_NETINFO)
        return "";
    std::string text = "{";
    for (const Counter &c : counters)
        text += std::string(c.name) + "=" +
                std::to_string(load<uint32_t>(order, record,
                                              offsetof(netinfo_request, u.counters) + c.offset)) +
                ", ";
    uint64_t us =
        uint64_t{load<uint32_t>(order, record, offsetof(netinfo_request, timestamp_us_high))}
            << 32 |
        load<uint32_t>(order, record, offsetof(netinfo_request, timestamp_us_low));
    return text + "timestamp_us=" + std::to_string(us) + "}";
}

std::string control_record_in(ByteOrder to, ByteOrder from, uint32_t cmd, const std::string &record,
                              bool filled)
{
    std::string out = record;
    if (to == from)
        return out;
    size_t first = 0, end = 0; // the words of the record
    switch (cmd) {
    case TOLM_IOC_NETINFO:
        first = filled ? 0 : sizeof(if_name);
        end = sizeof(netinfo_request);
        break;
    case TOLM_IOC_NETSTAT_POLL:
        end = offsetof(netstat_poll_request, opaque);
        break;
    default:
        break;
    }
    for (size_t at = first; at + sizeof(uint32_t) <= std::min(end, record.size());
         at += sizeof(uint32_t))
        store(to, out, at, load<uint32_t>(from, record, at));
    return out;
}

} // namespace tolmsh
