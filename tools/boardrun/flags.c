/*
 * Translates between numeric flag words and their symbolic names through static tables. Parsing
 * splits the text at '|' and tries each piece as a name, then as a number. Printing walks a table,
 * takes out the bits it has named and shows what is left in hex. Commands are single values, so
 * they are matched whole and never split into bits.
 */
#include "flags.h"

#include <stddef.h>

#include "abi.h"
#include "lib.h"
#include "numbers.h"
#include "text.h"
#include "tolm_ioctl.h"

struct flag {
    uint32_t value;
    const char *name;
};

#define COUNT(t) (sizeof(t) / sizeof((t)[0]))

/* Indexed directly by the two access mode bits in open_flags_string, so the entries must stay in
   the order of their values, 0 to 3. */
static const struct flag access_modes[] = {
    {O_RDONLY, "O_RDONLY"}, {O_WRONLY, "O_WRONLY"}, {O_RDWR, "O_RDWR"}, {O_ACCMODE, "O_ACCMODE"}};

/* Table order is also the order in which names are printed. */
static const struct flag open_flags[] = {
    {O_APPEND, "O_APPEND"}, {O_SYNC, "O_SYNC"}, {O_NONBLOCK, "O_NONBLOCK"}, {O_CREAT, "O_CREAT"},
    {O_TRUNC, "O_TRUNC"},   {O_EXCL, "O_EXCL"}, {O_NOCTTY, "O_NOCTTY"},
};

/* POLLWRNORM is POLLOUT on the board; it is shown under the first name. */
static const struct flag poll_bits[] = {
    {POLLIN, "POLLIN"},         {POLLPRI, "POLLPRI"},       {POLLOUT, "POLLOUT"},
    {POLLERR, "POLLERR"},       {POLLHUP, "POLLHUP"},       {POLLNVAL, "POLLNVAL"},
    {POLLRDNORM, "POLLRDNORM"}, {POLLRDBAND, "POLLRDBAND"}, {POLLWRBAND, "POLLWRBAND"},
    {POLLMSG, "POLLMSG"},       {POLLREMOVE, "POLLREMOVE"}, {POLLRDHUP, "POLLRDHUP"},
};

/* Names that are accepted but shown under the first name of their value. */
static const struct flag open_aliases[] = {{O_NONBLOCK, "O_NDELAY"}};
/* Kept apart from poll_bits so that the printing code never sees a second name for a bit. */
static const struct flag poll_aliases[] = {{POLLWRNORM, "POLLWRNORM"}};

/* The commands the VFS serves, and tolm's. */
static const struct flag ioctl_cmds[] = {
    {FIONREAD, "FIONREAD"},
    {FIONBIO, "FIONBIO"},
    {FIOASYNC, "FIOASYNC"},
    {FIOCLEX, "FIOCLEX"},
    {FIONCLEX, "FIONCLEX"},
    {FIOQSIZE, "FIOQSIZE"},
    {TOLM_IOC_NETINFO, "TOLM_IOC_NETINFO"},
    {TOLM_IOC_NETSTAT_POLL, "TOLM_IOC_NETSTAT_POLL"},
    {TOLM_IOC_RESET_STATS, "TOLM_IOC_RESET_STATS"},
};

/* The name need not end in a NUL: comparing lengths first makes the match exact, so "O_RD" does
   not match "O_RDWR". *value is left alone when nothing matches. */
static bool lookup(const struct flag *table, size_t n, const char *name, size_t len,
                   uint32_t *value)
{
    for (size_t i = 0; i < n; i++)
        if (strlen(table[i].name) == len && strncmp(table[i].name, name, len) == 0) {
            *value = table[i].value;
            return true;
        }
    return false;
}

typedef bool (*finder)(const char *name, size_t len, uint32_t *value);

/* Names and numbers joined by '|', each looked up by find. */
static bool parse_bits(const char *text, uint32_t *bits, finder find)
{
    /* Empty text is an error, not zero flags. */
    if (!*text)
        return false;
    uint32_t result = 0;
    const char *start = text;
    for (;;) {
        const char *bar = strchr(start, '|');
        size_t len = bar ? (size_t)(bar - start) : strlen(start);
        uint32_t v = 0;
        if (!find(start, len, &v)) {
            /* The number parser takes a terminated string, while this piece may end at a '|', so
               it gets a copy. */
            char *part = arena_strdup(start, len);
            if (!parse_u32(part, &v))
                return false;
        }
        result |= v;
        if (!bar)
            break;
        start = bar + 1;
    }
    *bits = result;
    return true;
}

/* Names an entry only when all of its bits are set, then clears them from *bits, so that the
   caller finds the unnamed remainder there. The separator depends on what out already holds, which
   lets the list continue after an access mode. */
static void append_bits(struct text *out, uint32_t *bits, const struct flag *table, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (table[i].value != 0 && (*bits & table[i].value) == table[i].value) {
            if (out->len)
                text_addc(out, '|');
            text_adds(out, table[i].name);
            *bits &= ~table[i].value;
        }
}

static bool find_open_flag(const char *name, size_t len, uint32_t *v)
{
    return lookup(access_modes, COUNT(access_modes), name, len, v) ||
           lookup(open_flags, COUNT(open_flags), name, len, v) ||
           lookup(open_aliases, COUNT(open_aliases), name, len, v);
}

static bool find_poll_bit(const char *name, size_t len, uint32_t *v)
{
    return lookup(poll_bits, COUNT(poll_bits), name, len, v) ||
           lookup(poll_aliases, COUNT(poll_aliases), name, len, v);
}

bool parse_open_flags(const char *text, uint32_t *flags)
{
    return parse_bits(text, flags, find_open_flag);
}

const char *open_flags_string(uint32_t flags)
{
    /* The access mode is a two-bit number and not a set of flags: O_RDONLY is 0 and could not be
       found by testing bits. */
    struct text out = text_of(access_modes[flags & O_ACCMODE].name);
    uint32_t rest = flags & ~(uint32_t)O_ACCMODE;
    append_bits(&out, &rest, open_flags, COUNT(open_flags));
    if (rest)
        text_addf(&out, "|%#x", rest);
    return out.s;
}

bool parse_poll_events(const char *text, uint32_t *events)
{
    return parse_bits(text, events, find_poll_bit);
}

const char *poll_events_string(uint32_t events)
{
    struct text out = text_new();
    append_bits(&out, &events, poll_bits, COUNT(poll_bits));
    if (events) {
        if (out.len)
            text_addc(&out, '|');
        text_addf(&out, "%#x", events);
    }
    /* With no bits set nothing was appended, and "0" is also text that can be read back as a
       number. */
    return out.len ? out.s : "0";
}

bool parse_ioctl_cmd(const char *text, uint32_t *cmd)
{
    /* The whole text is one name or one number; '|' has no meaning here. */
    return lookup(ioctl_cmds, COUNT(ioctl_cmds), text, strlen(text), cmd) || parse_u32(text, cmd);
}

const char *ioctl_cmd_string(uint32_t cmd)
{
    for (size_t i = 0; i < COUNT(ioctl_cmds); i++)
        if (ioctl_cmds[i].value == cmd)
            return ioctl_cmds[i].name;
    const char *dirs;
    switch (IOC_DIR(cmd)) {
    case IOC_NONE:
        dirs = "_IOC_NONE";
        break;
    case IOC_READ:
        dirs = "_IOC_READ";
        break;
    case IOC_WRITE:
        dirs = "_IOC_WRITE";
        break;
    case IOC_READ | IOC_WRITE:
        dirs = "_IOC_READ|_IOC_WRITE";
        break;
    /* Reached when the direction field holds none of the four combinations above. */
    default:
        return arena_printf("%#x", cmd); /* not in the board's encoding */
    }
    return arena_printf("_IOC(%s, %#x, %#x, %#x)", dirs, IOC_TYPE(cmd), IOC_NR(cmd), IOC_SIZE(cmd));
}
