/*
 * board_net: the lines of /proc/board/net. A device is named as DEV [netns NS], in the initial
 * namespace unless NS names one that a netns line made.
 *   netns NAME
 *   add DEV [netns NS] [own | queues N | none]
 *   rx DEV [netns NS] PACKETS BYTES
 *   tx DEV [netns NS] PACKETS BYTES [queue Q]
 *   count DEV [netns NS] COUNTER N
 */

#include <linux/errno.h>
#include <linux/kernel.h>
#include <linux/netdevice.h>
#include <linux/slab.h>
#include <linux/stddef.h>
#include <linux/string.h>

#include "board_net.h"
#include "tolm_ioctl.h"

/* The most words a line has: count DEV netns NS COUNTER N, tx ... queue Q. */
#define BOARD_NET_WORDS 8

/* The counters a count line names, in the record's order. */
#define COUNTER(field) {#field, offsetof(struct net_device_stats, field)},

static const struct {
    const char *name;
    size_t offset;
} counters[] = {TOLM_NETINFO_COUNTER_LIST(COUNTER)};

#undef COUNTER

/* A device as a line names it. */
struct target {
    const char *name;
    struct net *net;
    const char *netns; /* null for the initial namespace */
};

/* An exact, case-sensitive match. *offset is written on success alone. */
int board_counter_offset(const char *name, size_t *offset)
{
    size_t i;

    for (i = 0; i < ARRAY_SIZE(counters); i++) {
        if (!strcmp(counters[i].name, name)) {
            *offset = counters[i].offset;
            return 0;
        }
    }
    return -EINVAL;
}

/* Returns err unchanged, so a caller can log and fail in one return statement. A reason longer
   than 127 characters is cut by vsnprintf. */
int board_net_refuse(const char *line, int err, const char *fmt, ...)
{
    char reason[128];
    va_list args;

    va_start(args, fmt);
    vsnprintf(reason, sizeof(reason), fmt, args);
    va_end(args);
    printk(KERN_WARNING "board_net: '%s' refused: %s\n", line, reason);
    return err;
}

/* Decimal digits only, up to ULONG_MAX. */
static int parse_number(const char *word, unsigned long *value)
{
    unsigned long v = 0;

    /* Without this test an empty word would pass as 0. */
    if (!*word)
        return -EINVAL;
    for (; *word; word++) {
        unsigned int digit;

        if (*word < '0' || *word > '9')
            return -EINVAL;
        digit = *word - '0';
        /* Tests before multiplying, so v never wraps. With a 32-bit long and v = 429496729, digit
           5 passes, as (4294967295 - 5) / 10 is 429496729; digit 6 gives 429496728 and is refused. */
        if (v > (ULONG_MAX - digit) / 10)
            return -EINVAL;
        v = v * 10 + digit;
    }
    *value = v;
    return 0;
}

static int number(const char *line, const char *what, const char *word, unsigned long *value)
{
    if (parse_number(word, value))
        return board_net_refuse(line, -EINVAL, "%s '%s' is no number from 0 to %lu", what, word,
                                ULONG_MAX);
    return 0;
}

/* Cuts the line in place: blanks become terminators and word[] points into the line itself, so the
   words live as long as that buffer. "rx eth0 1 60" gives 4. */
static int split(char *line, char **word)
{
    int n = 0;

    for (;;) {
        while (*line == ' ' || *line == '\t')
            *line++ = '\0';
        if (!*line)
            return n;
        /* Indices 0 to 8 fit the caller's array of BOARD_NET_WORDS + 1. Further words are counted
           but not stored, so run_line can still tell that the line is too long. */
        if (n <= BOARD_NET_WORDS)
            word[n] = line;
        n++;
        while (*line && *line != ' ' && *line != '\t')
            line++;
    }
}

/* DEV [netns NS]; *next is the index of the word after it. */
static int parse_target(const char *line, char **word, int n, struct target *t, int *next)
{
    struct board_netns *ns;

    if (n < 2)
        return board_net_refuse(line, -EINVAL, "no device named");
    /* word[0] is the command, so the device is word[1] and an optional netns follows at word[2]. */
    t->name = word[1];
    t->net = &init_net;
    t->netns = NULL;
    *next = 2;
    if (strlen(t->name) >= IFNAMSIZ)
        return board_net_refuse(line, -EINVAL, "a device name has at most %d characters",
                                IFNAMSIZ - 1);
    /* Moves the index past the pair: in "rx eth0 netns a 1 60" *next is 4 and PACKETS is word[4];
       without netns it is 2. */
    if (n > 2 && !strcmp(word[2], "netns")) {
        if (n < 4)
            return board_net_refuse(line, -EINVAL, "netns without a name");
        ns = board_netns_find(word[3]);
        if (!ns)
            return board_net_refuse(line, -EINVAL, "no netns %s", word[3]);
        t->net = ns->net;
        t->netns = ns->name;
        *next = 4;
    }
    return 0;
}

/*
 * The device of a traffic or count line: one of this driver's, or a loopback device, which the
 * caller gets with a reference to drop.
 */
static int find_device(const char *line, const struct target *t, struct board_dev **bd,
                       struct net_device **lo)
{
    struct net_device *dev;

    *bd = board_dev_find(t->net, t->name);
    *lo = NULL;
    /* On success exactly one of *bd and *lo is set, and callers choose their path by testing lo. */
    if (*bd)
        return 0;
    /* dev_get_by_name takes a reference. A loopback device passes it on to the caller; for any
       other device it is dropped here before the refusal. */
    dev = dev_get_by_name(t->net, t->name);
    if (dev && (dev->flags & IFF_LOOPBACK)) {
        *lo = dev;
        return 0;
    }
    if (dev) {
        dev_put(dev);
        return board_net_refuse(line, -EINVAL, "%s is no device of board_net", t->name);
    }
    return board_net_refuse(line, -EINVAL, "no device %s%s%s", t->name,
                            t->netns ? " in netns " : "", t->netns ? t->netns : "");
}

static int netns_line(const char *line, char **word, int n)
{
    if (n != 2)
        return board_net_refuse(line, -EINVAL, "usage: netns NAME");
    return board_netns_make(line, word[1]);
}

static int add_line(const char *line, char **word, int n)
{
    struct target t;
    unsigned long queues = 1;
    /* A line that names no kind gets these defaults: one queue and no statistics operation. */
    enum board_stats stats = BOARD_QUEUES;
    int next, err;

    err = parse_target(line, word, n, &t, &next);
    if (err)
        return err;
    /* Each form must match in keyword and word count. "add eth0 queues" has one word after the
       device, which is neither own nor none, so it falls through to the usage message. */
    if (n == next + 1 && !strcmp(word[next], "own")) {
        stats = BOARD_OWN;
    } else if (n == next + 1 && !strcmp(word[next], "none")) {
        stats = BOARD_NONE;
    } else if (n == next + 2 && !strcmp(word[next], "queues")) {
        err = number(line, "queue count", word[next + 1], &queues);
        if (err)
            return err;
        /* The cast catches counts that board_dev_add's unsigned int would cut short: with a 64-bit
           long, 4294967297 would become 1. */
        if (queues < 1 || queues != (unsigned int)queues)
            return board_net_refuse(line, -EINVAL, "a device has 1 to %u transmit queues",
                                    UINT_MAX);
    } else if (n != next) {
        return board_net_refuse(line, -EINVAL, "usage: add DEV [netns NS] [own | queues N | none]");
    }
    return board_dev_add(line, t.name, t.net, stats, queues);
}

/* rx and tx: DEV [netns NS] PACKETS BYTES, and for tx [queue Q]. */
static int traffic_line(const char *line, char **word, int n, int sent)
{
    struct target t;
    struct board_dev *bd;
    struct net_device *lo;
    unsigned long packets = 0, bytes = 0, queue = 0;
    int queue_given = 0;
    int next, err;

    err = parse_target(line, word, n, &t, &next);
    if (err)
        return err;
    /* The queue suffix is taken for tx alone and only as exactly four words after the device; an
       rx line with one fails the count test below. */
    if (sent && n == next + 4 && !strcmp(word[next + 2], "queue")) {
        err = number(line, "queue", word[next + 3], &queue);
        if (err)
            return err;
        queue_given = 1;
    } else if (n != next + 2) {
        return board_net_refuse(line, -EINVAL,
                                sent ? "usage: tx DEV [netns NS] PACKETS BYTES [queue Q]"
                                     : "usage: rx DEV [netns NS] PACKETS BYTES");
    }
    err = number(line, "PACKETS", word[next], &packets);
    if (!err)
        err = number(line, "BYTES", word[next + 1], &bytes);
    if (err)
        return err;
    /* Zero packets with zero bytes is allowed. */
    if (!packets && bytes)
        return board_net_refuse(line, -EINVAL, "%lu bytes in no packet", bytes);
    /* Looked up after the words are parsed, so none of the returns above has a reference to drop. */
    err = find_device(line, &t, &bd, &lo);
    if (err)
        return err;
    /* All three loopback outcomes, refusals included, meet at the dev_put below. */
    if (lo) {
        if (!sent)
            err = board_net_refuse(line, -EINVAL, "%s receives only what is sent on it", t.name);
        else if (queue_given)
            err = board_net_refuse(line, -EINVAL, "%s counts its own statistics, not per queue",
                                   t.name);
        else
            err = board_lo_sent(line, lo, packets, bytes);
        dev_put(lo);
        return err;
    }
    if (!sent)
        return board_dev_received(line, bd, packets, bytes);
    /* Checked before the cast to int, because -1 tells board_dev_sent that no queue was given; a
       large number could otherwise turn into it. */
    if (queue_given && queue > INT_MAX)
        return board_net_refuse(line, -EINVAL, "%s has no transmit queue %lu", t.name, queue);
    return board_dev_sent(line, bd, packets, bytes, queue_given ? (int)queue : -1);
}

static int count_line(const char *line, char **word, int n)
{
    struct target t;
    struct board_dev *bd;
    struct net_device *lo;
    unsigned long value = 0;
    size_t offset = 0;
    int next, err;

    err = parse_target(line, word, n, &t, &next);
    if (err)
        return err;
    if (n != next + 2)
        return board_net_refuse(line, -EINVAL, "usage: count DEV [netns NS] COUNTER N");
    /* The name becomes an offset here, so the functions that change a counter need no knowledge of
       names. */
    if (board_counter_offset(word[next], &offset))
        return board_net_refuse(line, -EINVAL, "no counter %s", word[next]);
    err = number(line, "N", word[next + 1], &value);
    if (err)
        return err;
    err = find_device(line, &t, &bd, &lo);
    if (err)
        return err;
    if (lo) {
        err = board_lo_count(line, lo, offset, value);
        /* Drops the reference from find_device whether or not the count was accepted. */
        dev_put(lo);
        return err;
    }
    return board_dev_count(line, bd, offset, value);
}

/* text is cut into words, while line is an untouched copy of it for messages. */
static int run_line(char *text, const char *line)
{
    char *word[BOARD_NET_WORDS + 1];
    int n = split(text, word);

    /* A blank line is accepted and does nothing. */
    if (n == 0)
        return 0;
    if (n > BOARD_NET_WORDS)
        return board_net_refuse(line, -EINVAL, "more than %d words", BOARD_NET_WORDS);
    if (!strcmp(word[0], "netns"))
        return netns_line(line, word, n);
    if (!strcmp(word[0], "add"))
        return add_line(line, word, n);
    if (!strcmp(word[0], "rx"))
        return traffic_line(line, word, n, 0);
    if (!strcmp(word[0], "tx"))
        return traffic_line(line, word, n, 1);
    if (!strcmp(word[0], "count"))
        return count_line(line, word, n);
    return board_net_refuse(line, -EINVAL, "no command %s (netns, add, rx, tx, count)", word[0]);
}

/* Runs the lines in order and stops at the first that fails, returning its error; the lines before
   it keep their effect. text is modified on the way. */
int board_net_run(char *text)
{
    char *line = text, *end, *shown;
    int err = 0;

    /* Each line as it came, for the log; the words are cut out of text itself. */
    shown = kmalloc(strlen(text) + 1, GFP_KERNEL);
    if (!shown)
        return -ENOMEM;
    while (!err && *line) {
        end = strchr(line, '\n');
        if (end)
            *end = '\0';
        /* Must come before run_line, which overwrites the blanks. The buffer has the size of the
           whole text, so any single line fits. */
        strcpy(shown, line);
        err = run_line(line, shown);
        /* The last line had no newline, so there is nothing after it to step to. */
        if (!end)
            break;
        line = end + 1;
    }
    kfree(shown);
    return err;
}
