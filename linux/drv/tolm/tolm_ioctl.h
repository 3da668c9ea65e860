#ifndef TOLM_IOCTL_H
#define TOLM_IOCTL_H

/*
 * The control commands of the character device "tolm", accepted on every minor, and their
 * argument records, as a board application issues them. Plain C, valid C++ too, and it includes
 * nothing: its fixed-width types are the compiler's own, so the driver, the kernel and user space
 * share it. Every record is in the board's byte order, without gaps; the codes are built in the
 * board's ioctl encoding whatever machine compiles this.
 */

typedef __UINT8_TYPE__ tolm_ioc_u8;
typedef __INT32_TYPE__ tolm_ioc_s32;
typedef __UINT32_TYPE__ tolm_ioc_u32;

#ifdef __cplusplus
#define TOLM_IOC_CHECK(cond, what) static_assert(cond, what)
#else
#define TOLM_IOC_CHECK(cond, what) _Static_assert(cond, what)
#endif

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

/* The counters of an interface, 32 bits each, in the kernel's order of struct net_device_stats. */
struct netinfo_counters {
    tolm_ioc_u32 rx_packets;
    tolm_ioc_u32 tx_packets;
    tolm_ioc_u32 rx_bytes;
    tolm_ioc_u32 tx_bytes;
    tolm_ioc_u32 rx_errors;
    tolm_ioc_u32 tx_errors;
    tolm_ioc_u32 rx_dropped;
    tolm_ioc_u32 tx_dropped;
    tolm_ioc_u32 multicast;
    tolm_ioc_u32 collisions;
    tolm_ioc_u32 rx_length_errors;
    tolm_ioc_u32 rx_over_errors;
    tolm_ioc_u32 rx_crc_errors;
    tolm_ioc_u32 rx_frame_errors;
    tolm_ioc_u32 rx_fifo_errors;
    tolm_ioc_u32 rx_missed_errors;
    tolm_ioc_u32 tx_aborted_errors;
    tolm_ioc_u32 tx_carrier_errors;
    tolm_ioc_u32 tx_fifo_errors;
    tolm_ioc_u32 tx_heartbeat_errors;
    tolm_ioc_u32 tx_window_errors;
    tolm_ioc_u32 rx_compressed;
    tolm_ioc_u32 tx_compressed;
};
#define TOLM_NETINFO_COUNTERS 23

/*
 * TOLM_IOC_NETINFO's argument. On entry only if_name counts; on return all 100 bytes are the
 * counters and the time of monotonic clock they were read at, in microseconds, as two words,
 * since the record's size leaves the 64-bit value unaligned.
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

#define TOLM_IOC_NETINFO                                                                           \
    TOLM_IOC_ENCODE(TOLM_IOC_READ | TOLM_IOC_WRITE, TOLM_IOC_MAGIC, 0x40,                          \
                    sizeof(struct netinfo_request))
#define TOLM_IOC_NETSTAT_POLL                                                                      \
    TOLM_IOC_ENCODE(TOLM_IOC_WRITE, TOLM_IOC_MAGIC, 0x41, sizeof(struct netstat_poll_request))
#define TOLM_IOC_RESET_STATS                                                                       \
    TOLM_IOC_ENCODE(TOLM_IOC_WRITE, TOLM_IOC_MAGIC, 0x44, sizeof(struct if_name))

TOLM_IOC_CHECK(sizeof(struct if_name) == 16, "if_name is 16 bytes");
TOLM_IOC_CHECK(sizeof(struct netinfo_counters) == 92, "the 23 counters are 92 bytes");
TOLM_IOC_CHECK(__builtin_offsetof(struct netinfo_counters, tx_dropped) == 28, "tx_dropped at 28");
TOLM_IOC_CHECK(__builtin_offsetof(struct netinfo_counters, collisions) == 36, "collisions at 36");
TOLM_IOC_CHECK(__builtin_offsetof(struct netinfo_counters, tx_compressed) == 88,
               "tx_compressed at 88");
TOLM_IOC_CHECK(sizeof(struct netinfo_request) == 100, "netinfo_request is 100 bytes");
TOLM_IOC_CHECK(__builtin_offsetof(struct netinfo_request, timestamp_us_high) == 92,
               "the timestamp's high word at 92");
TOLM_IOC_CHECK(__builtin_offsetof(struct netinfo_request, timestamp_us_low) == 96,
               "the timestamp's low word at 96");
TOLM_IOC_CHECK(sizeof(struct netstat_poll_request) == 88, "netstat_poll_request is 88 bytes");
TOLM_IOC_CHECK(__builtin_offsetof(struct netstat_poll_request, if_count) == 4, "if_count at 4");
TOLM_IOC_CHECK(__builtin_offsetof(struct netstat_poll_request, opaque) == 8, "opaque at 8");
TOLM_IOC_CHECK(TOLM_IOC_NETINFO == 0xc0646b40u, "TOLM_IOC_NETINFO is 0xc0646b40");
TOLM_IOC_CHECK(TOLM_IOC_NETSTAT_POLL == 0x80586b41u, "TOLM_IOC_NETSTAT_POLL is 0x80586b41");
TOLM_IOC_CHECK(TOLM_IOC_RESET_STATS == 0x80106b44u, "TOLM_IOC_RESET_STATS is 0x80106b44");

#endif
