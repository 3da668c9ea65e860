/*
 * Turns the console's argument words into the binary records that tolm's ioctls take, and turns
 * records back into text. control_record picks the layout from the word's prefix, while the other
 * functions go by the command code. Fields are found by their offsets in the driver's structs, and
 * the values are in the byte order of the running process.
 */
#include "tolm_control.h"

#include "escape.h"
#include "fail.h"
#include "lib.h"
#include "numbers.h"
#include "tolm_ioctl.h"

/* The printed name of a counter and its place, counted from the start of struct netinfo_counters
   and not of the whole request. */
struct counter {
    const char *name;
    size_t offset;
};

/* Takes the name and the offset from the same field, so the two cannot drift apart. */
#define COUNTER(field)                                                                             \
    {                                                                                              \
#field, offsetof(struct netinfo_counters, field)                                           \
    }

/* In the record's order. */
static const struct counter counters[] = {
    COUNTER(rx_packets),       COUNTER(tx_packets),          COUNTER(rx_bytes),
    COUNTER(tx_bytes),         COUNTER(rx_errors),           COUNTER(tx_errors),
    COUNTER(rx_dropped),       COUNTER(tx_dropped),          COUNTER(multicast),
    COUNTER(collisions),       COUNTER(rx_length_errors),    COUNTER(rx_over_errors),
    COUNTER(rx_crc_errors),    COUNTER(rx_frame_errors),     COUNTER(rx_fifo_errors),
    COUNTER(rx_missed_errors), COUNTER(tx_aborted_errors),   COUNTER(tx_carrier_errors),
    COUNTER(tx_fifo_errors),   COUNTER(tx_heartbeat_errors), COUNTER(tx_window_errors),
    COUNTER(rx_compressed),    COUNTER(tx_compressed),
};

#undef COUNTER

/* The printing loop runs to TOLM_NETINFO_COUNTERS, so a table of another length would read past
   its end or leave counters out. */
_Static_assert(sizeof counters / sizeof counters[0] == TOLM_NETINFO_COUNTERS,
               "every counter of the record");

/* Copies the word out, since a byte pointer promises no alignment for a direct 32-bit load. */
static uint32_t word_at(const uint8_t *record, size_t offset)
{
    uint32_t v;
    memcpy(&v, record + offset, sizeof v);
    return v;
}

/* The name's bytes zero-filled to size: a name of 16 has no zero byte. */
static void name_record(struct text *record, const char *arg, const char *name, size_t size)
{
    size_t n = strlen(name);
    if (n > TOLM_IF_NAME_SIZE)
        fail("ioctl: interface name over %d bytes in '%s'", TOLM_IF_NAME_SIZE, arg);
    /* The fill goes by the record's total length, so record must come in empty: "lo" with size 100
       becomes 2 letters and 98 zeros. */
    text_add(record, name, n);
    while (record->len < size)
        text_addc(record, '\0');
}

/* Fills record and returns true, or returns false before adding anything when there is no known
   prefix. Errors in the part after the colon do not return: they leave through fail(). */
bool control_record(const char *arg, struct text *record)
{
    const char *colon = strchr(arg, ':');
    if (!colon)
        return false;
    /* The length of the prefix is tested along with its letters, so neither "net:" nor "netinfos:"
       passes for "netinfo:". */
    size_t kind = (size_t)(colon - arg);
    const char *rest = colon + 1;
    if (kind == 7 && strncmp(arg, "netinfo", 7) == 0) {
        name_record(record, arg, rest, sizeof(struct netinfo_request));
    } else if (kind == 5 && strncmp(arg, "reset", 5) == 0) {
        name_record(record, arg, rest, sizeof(struct if_name));
    } else if (kind == 4 && strncmp(arg, "poll", 4) == 0) {
        const char *comma = strchr(rest, ',');
        uint32_t request[2] = {0, 0};
        /* The missing comma is tested first because the length of the first number is computed
           from it. That number is copied out since parse_u32 wants a whole word: "1000,2" gives
           "1000" and "2". */
        if (!comma || !parse_u32(arena_strdup(rest, (size_t)(comma - rest)), &request[0]) ||
            !parse_u32(comma + 1, &request[1]))
            fail("ioctl: bad '%s' (poll:PERIOD_MS,IF_COUNT)", arg);
        struct netstat_poll_request r;
        /* Clears the rest of the record, so the driver sees zeros after the two numbers. */
        memset(&r, 0, sizeof r);
        /* parse_u32 accepts negative input as its 32-bit pattern, and the cast turns it back: -1
           comes in as 0xffffffff and is stored as -1. */
        r.period_ms = (tolm_ioc_s32)request[0];
        r.if_count = (tolm_ioc_s32)request[1];
        text_add(record, (const char *)&r, sizeof r);
    } else {
        return false;
    }
    return true;
}

/* The 0 for an unknown code lets a caller tell tolm's commands from others, as no real record is
   empty. */
size_t control_record_size(uint32_t cmd)
{
    switch (cmd) {
    case TOLM_IOC_NETINFO:
        return sizeof(struct netinfo_request);
    case TOLM_IOC_NETSTAT_POLL:
        return sizeof(struct netstat_poll_request);
    case TOLM_IOC_RESET_STATS:
        return sizeof(struct if_name);
    default:
        return 0;
    }
}

/* Any command but the poll one is shown as a record that starts with an interface name, so callers
   should pass only codes with a known record. */
void control_entry_text(struct text *out, uint32_t cmd, const uint8_t *record)
{
    if (cmd == TOLM_IOC_NETSTAT_POLL) {
        text_addf(out, "{period_ms=%d, if_count=%d}",
                  (int)word_at(record, offsetof(struct netstat_poll_request, period_ms)),
                  (int)word_at(record, offsetof(struct netstat_poll_request, if_count)));
        return;
    }
    /* The name up to its first zero byte, quoted; strace's "..." after a name that has none. */
    size_t len = 0;
    /* The bound comes first: a name of 16 bytes has no zero to stop at, and the next byte belongs
       to another field or lies past the record. */
    while (len < TOLM_IF_NAME_SIZE && record[len])
        len++;
    text_adds(out, "{if_name=");
    /* len never exceeds the limit given here, so quote_bytes has nothing to cut; the dots are
       added below. */
    quote_bytes(out, record, len, TOLM_IF_NAME_SIZE);
    text_addf(out, "%s}", len == TOLM_IF_NAME_SIZE ? "..." : "");
}

void control_exit_text(struct text *out, uint32_t cmd, const uint8_t *record)
{
    if (cmd != TOLM_IOC_NETINFO)
        return;
    text_addc(out, '{');
    /* Each counter brings its own ", " along, so the timestamp can follow the last one directly. */
    for (size_t i = 0; i < TOLM_NETINFO_COUNTERS; i++)
        text_addf(
            out, "%s=%u, ", counters[i].name,
            word_at(record, offsetof(struct netinfo_request, u.counters) + counters[i].offset));
    /* The high word is widened before the shift, as a 32-bit value cannot be shifted by 32. High 1
       and low 5 give 4294967301. */
    uint64_t us = (uint64_t)word_at(record, offsetof(struct netinfo_request, timestamp_us_high))
                      << 32 |
                  word_at(record, offsetof(struct netinfo_request, timestamp_us_low));
    text_addf(out, "timestamp_us=%llu}", (unsigned long long)us);
}
