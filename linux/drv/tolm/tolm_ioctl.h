#ifndef TOLM_IOCTL_H
#define TOLM_IOCTL_H

/*
 * What a board program needs of the character device "tolm": its minors, the message channel's
 * limits, the event snapshot's layout, and the control commands with their argument records. The
 * driver, the board's kernel code and the console share it with the programs. It includes nothing:
 * its fixed-width types are the compiler's own. Valid as C89 and later and as C++98 and later.
 * Every record is in the board's byte order, without gaps; the codes are built in the board's
 * ioctl encoding whatever machine compiles this.
 */

typedef __UINT8_TYPE__ tolm_ioc_u8;
typedef __INT32_TYPE__ tolm_ioc_s32;
typedef __UINT32_TYPE__ tolm_ioc_u32;

/* A compile-time check; NAME, an identifier, names it where the language has no static_assert. */
#if defined(__cplusplus) && __cplusplus >= 201103L
#define TOLM_IOC_CHECK(name, cond) static_assert(cond, #name)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define TOLM_IOC_CHECK(name, cond) _Static_assert(cond, #name)
#else
#define TOLM_IOC_CHECK(name, cond) typedef char tolm_ioc_check_##name[(cond) ? 1 : -1]
#endif

/* The device as /proc/devices lists it; /proc/driver/tolm holds its major in decimal. */
#define TOLM_DEVICE_NAME "tolm"
#define TOLM_MAJOR_PROC  "/proc/driver/tolm"

/* Each minor is a channel of its own; no other minor opens (ENODEV). */
#define TOLM_MINOR_MSG   0
#define TOLM_MINOR_EVENT 1
#define TOLM_MINOR_CTL   2
#define TOLM_MINOR_COUNT 3

/*
 * The message channel, minor 0: a read returns one message, its length the result. The reader's
 * queue holds at most TOLM_MSG_SLOTS messages whose lengths add up to at most TOLM_MSG_MAX_BYTES;
 * a message that does not fit when it is sent is dropped, so no message longer than
 * TOLM_MSG_MAX_BYTES is ever read.
 */
#define TOLM_MSG_MAX_BYTES 84
#define TOLM_MSG_SLOTS     16

/*
 * The event channel, minor 1: a read returns the event snapshot, one slot per kind of event, each
 * holding the event's record while it was pending and zero otherwise. A read consumes what it
 * reports. A filled slot has TOLM_EVENT_PENDING set in its byte 0.
 *
 * The slots that carry events, as ID, slot number, name: the three event sources of the board's
 * kernel code, which lend the first TOLM_EVENT_SOURCE_BYTES bytes of their records (the slot's last
 * byte is zero), and the last DTMF digit reported by the voice processor's driver, in byte
 * TOLM_EVENT_DTMF_DIGIT of its slot. The other slots stay zero.
 */
#define TOLM_EVENT_SLOT_LIST(X)                                                                    \
    X(USB_BAD_PROBE, 0, "tolm_usb_bad_probe")                                                      \
    X(USB_PROBE_II, 1, "tolm_usb_probe_II")                                                        \
    X(CUB, 4, "tolm_cub")                                                                          \
    X(DTMF, 6, "dtmf")

enum tolm_event_slot {
#define TOLM_EVENT_SLOT_ENUM(id, slot, name) TOLM_EVENT_SLOT_##id = slot,
    TOLM_EVENT_SLOT_LIST(TOLM_EVENT_SLOT_ENUM)
#undef TOLM_EVENT_SLOT_ENUM
        TOLM_EVENT_SLOTS = 8
};

#define TOLM_EVENT_SLOT_SIZE     29
#define TOLM_EVENT_SNAPSHOT_SIZE (TOLM_EVENT_SLOTS * TOLM_EVENT_SLOT_SIZE)
#define TOLM_EVENT_PENDING       0x01u
#define TOLM_EVENT_SOURCE_BYTES  28
#define TOLM_EVENT_DTMF_DIGIT    1

struct tolm_event_snapshot {
    tolm_ioc_u8 slot[TOLM_EVENT_SLOTS][TOLM_EVENT_SLOT_SIZE];
};

/*
 * The board's (MIPS) encoding of a command code: number in bits 0-7, type in 8-15, the argument's
 * size in bytes in 16-28 and the direction in 29-31. READ: the caller receives data; WRITE: the
 * caller supplies it.
 */
#define TOLM_IOC_NRSHIFT   0
#define TOLM_IOC_TYPESHIFT 8
#define TOLM_IOC_SIZESHIFT 16
#define TOLM_IOC_DIRSHIFT  29
#define TOLM_IOC_NRMASK    0xffu
#define TOLM_IOC_TYPEMASK  0xffu
#define TOLM_IOC_SIZEMASK  0x1fffu
#define TOLM_IOC_DIRMASK   0x7u
#define TOLM_IOC_NONE      1u
#define TOLM_IOC_READ      2u
#define TOLM_IOC_WRITE     4u

#define TOLM_IOC_ENCODE(dir, type, nr, size)                                                       \
    ((tolm_ioc_u32)(((tolm_ioc_u32)(dir) << TOLM_IOC_DIRSHIFT) |                                   \
                    ((tolm_ioc_u32)(type) << TOLM_IOC_TYPESHIFT) |                                 \
                    ((tolm_ioc_u32)(nr) << TOLM_IOC_NRSHIFT) |                                     \
                    ((tolm_ioc_u32)(size) << TOLM_IOC_SIZESHIFT)))
#define TOLM_IOC_DIR(code)  (((code) >> TOLM_IOC_DIRSHIFT) & TOLM_IOC_DIRMASK)
#define TOLM_IOC_TYPE(code) (((code) >> TOLM_IOC_TYPESHIFT) & TOLM_IOC_TYPEMASK)
#define TOLM_IOC_NR(code)   (((code) >> TOLM_IOC_NRSHIFT) & TOLM_IOC_NRMASK)
#define TOLM_IOC_SIZE(code) (((code) >> TOLM_IOC_SIZESHIFT) & TOLM_IOC_SIZEMASK)

/* The type of every command of tolm: the character 'k'. */
#define TOLM_IOC_MAGIC 0x6bu

/*
 * A network interface name as the kernel knows it. It ends at the first zero byte; 16 bytes
 * without one are a name of 16 characters, which no interface has.
 */
#define TOLM_IF_NAME_SIZE 16
struct if_name {
    char name[TOLM_IF_NAME_SIZE];
};

/*
 * The counters of an interface, in the kernel's order of struct net_device_stats. The driver, the
 * board's network code and the console all take them from this one list.
 */
#define TOLM_NETINFO_COUNTER_LIST(X)                                                               \
    X(rx_packets)                                                                                  \
    X(tx_packets)                                                                                  \
    X(rx_bytes)                                                                                    \
    X(tx_bytes)                                                                                    \
    X(rx_errors)                                                                                   \
    X(tx_errors)                                                                                   \
    X(rx_dropped)                                                                                  \
    X(tx_dropped)                                                                                  \
    X(multicast)                                                                                   \
    X(collisions)                                                                                  \
    X(rx_length_errors)                                                                            \
    X(rx_over_errors)                                                                              \
    X(rx_crc_errors)                                                                               \
    X(rx_frame_errors)                                                                             \
    X(rx_fifo_errors)                                                                              \
    X(rx_missed_errors)                                                                            \
    X(tx_aborted_errors)                                                                           \
    X(tx_carrier_errors)                                                                           \
    X(tx_fifo_errors)                                                                              \
    X(tx_heartbeat_errors)                                                                         \
    X(tx_window_errors)                                                                            \
    X(rx_compressed)                                                                               \
    X(tx_compressed)

/* Each counter's index in the list: TOLM_NETINFO_rx_packets is 0. */
enum tolm_netinfo_counter {
#define TOLM_NETINFO_COUNTER_INDEX(name) TOLM_NETINFO_##name,
    TOLM_NETINFO_COUNTER_LIST(TOLM_NETINFO_COUNTER_INDEX)
#undef TOLM_NETINFO_COUNTER_INDEX
        TOLM_NETINFO_COUNTERS
};

/* 32 bits each. */
struct netinfo_counters {
#define TOLM_NETINFO_COUNTER_FIELD(name) tolm_ioc_u32 name;
    TOLM_NETINFO_COUNTER_LIST(TOLM_NETINFO_COUNTER_FIELD)
#undef TOLM_NETINFO_COUNTER_FIELD
};

/*
 * TOLM_IOC_NETINFO's argument. On entry only if_name counts; on return all 100 bytes are the
 * counters and the time of the monotonic clock they were read at, in microseconds, as two words
 * (high first), since the record's size leaves the 64-bit value unaligned.
 */
struct netinfo_request {
    union {
        struct if_name if_name;
        struct netinfo_counters counters;
    } u;
    tolm_ioc_u32 timestamp_us_high;
    tolm_ioc_u32 timestamp_us_low;
};

/* TOLM_IOC_NETSTAT_POLL's argument. */
struct netstat_poll_request {
    tolm_ioc_s32 period_ms;
    /* 0 stops polling. */
    tolm_ioc_s32 if_count;
    /* Kept with the request, never looked at. */
    tolm_ioc_u8 opaque[80];
};

/* The statistics of the interface named in the record: 0, or -1 with errno EFAULT when unknown. */
#define TOLM_IOC_NETINFO                                                                           \
    TOLM_IOC_ENCODE(TOLM_IOC_READ | TOLM_IOC_WRITE, TOLM_IOC_MAGIC, 0x40,                          \
                    sizeof(struct netinfo_request))
/* Starts (if_count not 0) or stops statistics polling; acts only on a file of minor 1. */
#define TOLM_IOC_NETSTAT_POLL                                                                      \
    TOLM_IOC_ENCODE(TOLM_IOC_WRITE, TOLM_IOC_MAGIC, 0x41, sizeof(struct netstat_poll_request))
/* Sets the statistics of the named interface to zero. */
#define TOLM_IOC_RESET_STATS                                                                       \
    TOLM_IOC_ENCODE(TOLM_IOC_WRITE, TOLM_IOC_MAGIC, 0x44, sizeof(struct if_name))

TOLM_IOC_CHECK(event_slots_fit, TOLM_EVENT_SLOT_DTMF < TOLM_EVENT_SLOTS);
TOLM_IOC_CHECK(event_snapshot_size,
               sizeof(struct tolm_event_snapshot) == TOLM_EVENT_SNAPSHOT_SIZE &&
                   TOLM_EVENT_SNAPSHOT_SIZE == 232);
TOLM_IOC_CHECK(if_name_size, sizeof(struct if_name) == 16);
TOLM_IOC_CHECK(counter_count, TOLM_NETINFO_COUNTERS == 23);
TOLM_IOC_CHECK(counters_size, sizeof(struct netinfo_counters) == 4 * TOLM_NETINFO_COUNTERS);
/* The list's order is the record's: each counter at four times its index. */
#define TOLM_NETINFO_COUNTER_AT(name)                                                              \
    TOLM_IOC_CHECK(counter_##name,                                                                 \
                   __builtin_offsetof(struct netinfo_counters, name) == 4 * TOLM_NETINFO_##name);
TOLM_NETINFO_COUNTER_LIST(TOLM_NETINFO_COUNTER_AT)
#undef TOLM_NETINFO_COUNTER_AT
TOLM_IOC_CHECK(tx_dropped_at_28, __builtin_offsetof(struct netinfo_counters, tx_dropped) == 28);
TOLM_IOC_CHECK(collisions_at_36, __builtin_offsetof(struct netinfo_counters, collisions) == 36);
TOLM_IOC_CHECK(tx_compressed_at_88,
               __builtin_offsetof(struct netinfo_counters, tx_compressed) == 88);
TOLM_IOC_CHECK(netinfo_request_size, sizeof(struct netinfo_request) == 100);
TOLM_IOC_CHECK(timestamp_high_at_92,
               __builtin_offsetof(struct netinfo_request, timestamp_us_high) == 92);
TOLM_IOC_CHECK(timestamp_low_at_96,
               __builtin_offsetof(struct netinfo_request, timestamp_us_low) == 96);
TOLM_IOC_CHECK(netstat_poll_request_size, sizeof(struct netstat_poll_request) == 88);
TOLM_IOC_CHECK(if_count_at_4, __builtin_offsetof(struct netstat_poll_request, if_count) == 4);
TOLM_IOC_CHECK(opaque_at_8, __builtin_offsetof(struct netstat_poll_request, opaque) == 8);
TOLM_IOC_CHECK(netinfo_code, TOLM_IOC_NETINFO == 0xc0646b40u);
TOLM_IOC_CHECK(netstat_poll_code, TOLM_IOC_NETSTAT_POLL == 0x80586b41u);
TOLM_IOC_CHECK(reset_stats_code, TOLM_IOC_RESET_STATS == 0x80106b44u);

#endif
