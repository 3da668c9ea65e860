#ifndef BOARDRUN_TOLM_CONTROL_H
#define BOARDRUN_TOLM_CONTROL_H

/* tolm's control commands as the console builds and shows their argument records:
 *   ioctl 3 TOLM_IOC_NETINFO netinfo:lo          the 100-byte record, "lo" zero-filled to 16
 *   ioctl 3 TOLM_IOC_RESET_STATS reset:eth0      the 16-byte name
 *   ioctl 3 TOLM_IOC_NETSTAT_POLL poll:1000,1    period_ms, if_count, 80 zero bytes
 * and, in the call's line, decoded as strace decodes a known ioctl:
 *   ioctl(3, TOLM_IOC_NETINFO, {if_name="lo"} => {rx_packets=2, ..., timestamp_us=1500000}) = 0
 * The records are the driver's own (tolm_ioctl.h), in the board's byte order. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "text.h"

/* The record an ioctl argument netinfo:NAME, reset:NAME or poll:PERIOD_MS,IF_COUNT stands for,
 * added to record. False when arg has none of these prefixes; a script error when it has one and
 * the rest is wrong (a name over 16 bytes, a bad number). */
bool control_record(const char *arg, struct text *record);
/* The size of the record that a control command of tolm takes; 0 for any other code. */
size_t control_record_size(uint32_t cmd);
/* The record as the caller hands it in: {if_name="lo"}, {period_ms=1000, if_count=1}. */
void control_entry_text(struct text *out, uint32_t cmd, const uint8_t *record);
/* What a successful command left in the record: the counters and timestamp_us of
 * TOLM_IOC_NETINFO; nothing for a command that gives nothing back. */
void control_exit_text(struct text *out, uint32_t cmd, const uint8_t *record);

#endif
