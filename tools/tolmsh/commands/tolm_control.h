#ifndef TOLMSH_TOLM_CONTROL_H
#define TOLMSH_TOLM_CONTROL_H

// tolm's control commands as the console builds and shows their argument records:
//   ioctl 3 TOLM_IOC_NETINFO netinfo:lo          the 100-byte record, "lo" zero-filled to 16
//   ioctl 3 TOLM_IOC_RESET_STATS reset:eth0      the 16-byte name
//   ioctl 3 TOLM_IOC_NETSTAT_POLL poll:1000,1    period_ms, if_count, 80 zero bytes
// and, in the call's line, decoded as strace decodes a known ioctl:
//   ioctl(3, TOLM_IOC_NETINFO, {if_name="lo"} => {rx_packets=2, ..., timestamp_us=1500000}) = 0
// Records are in the byte order of the board's processes, which each function is given.

#include <cstddef>
#include <cstdint>
#include <string>

#include "board/board.h"

namespace tolmsh
{

// The record an ioctl argument of the form netinfo:NAME, reset:NAME or poll:PERIOD_MS,IF_COUNT
// stands for. False when arg has none of these prefixes; throws ScriptError when it has one and
// the rest is wrong (a name over 16 bytes, a bad number).
bool control_record(ByteOrder order, const std::string &arg, std::string &record);

// The size of the record that a control command of tolm takes; 0 for any other code.
size_t control_record_size(uint32_t cmd);

// The record as the caller hands it in: {if_name="lo"}, {period_ms=1000, if_count=1}. record
// holds control_record_size(cmd) bytes.
std::string control_entry_text(ByteOrder order, uint32_t cmd, const std::string &record);

// What a successful command left in the record: the counters and timestamp_us of
// TOLM_IOC_NETINFO; "" for a command that gives nothing back.
std::string control_exit_text(ByteOrder order, uint32_t cmd, const std::string &record);

// The record of cmd laid out in the order to, from the order from: its numbers, not the bytes of
// its name. filled: as a successful TOLM_IOC_NETINFO leaves it, counters where the name was.
std::string control_record_in(ByteOrder to, ByteOrder from, uint32_t cmd, const std::string &record,
                              bool filled);

} // namespace tolmsh

#endif
