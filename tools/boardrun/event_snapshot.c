/*
 * Prints the slots of an event snapshot as labelled hex lines and tells whether a process's
 * descriptor is the kind that yields such snapshots. The descriptor test combines the device
 * number from stat with the name registered for its major in /proc/devices, so it relies on no
 * fixed major. The two halves share no state.
 */
#include "event_snapshot.h"

#include "abi.h"
#include "lib.h"
#include "modfiles.h"
#include "sys.h"

#define SLOT_BYTES 29
#define SLOTS      (EVENT_SNAPSHOT_SIZE / SLOT_BYTES)

/* The event of each slot; "-" for a slot that no event fills, which should stay zero. */
static const char *const slot_names[SLOTS] = {
    "tolm_usb_bad_probe", "tolm_usb_probe_II", "-", "-", "tolm_cub", "-", "dtmf", "-",
};

/* Whether /proc/devices has the character major registered as name. */
static bool char_major_named(unsigned major, const char *name)
{
    char *text = NULL;
    if (read_whole_file("/proc/devices", &text) < 0)
        return false;
    bool chars = false;
    for (char *line = text; *line;) {
        char *end = strchr(line, '\n');
        if (end)
            *end = '\0';
        /* Only lines between this heading and the next blank or unindented text line count,
           because a block device may have the same major. */
        if (str_eq(line, "Character devices:"))
            chars = true;
        else if (*line == '\0' || !(line[0] == ' ' || (line[0] >= '0' && line[0] <= '9')))
            chars = false;
        else if (chars) {
            const char *c = line;
            while (*c == ' ')
                c++;
            unsigned n = 0;
            while (*c >= '0' && *c <= '9')
                n = n * 10 + (unsigned)(*c++ - '0');
            /* Both must match in full: "tolmx" on the right major does not pass for "tolm". */
            if (n == major && *c == ' ' && str_eq(c + 1, name))
                return true;
        }
        if (!end)
            break;
        line = end + 1;
    }
    return false;
}

bool reads_event_channel(int pid, int fd)
{
    struct board_stat64 st;
    /* The node the descriptor was opened on, through its link in /proc. */
    if (sys_stat64(arena_printf("/proc/%d/fd/%d", pid, fd), &st) != 0)
        return false;
    return (st.mode & S_IFMT) == S_IFCHR && DEV_MINOR(st.rdev) == 1 &&
           char_major_named(DEV_MAJOR(st.rdev), "tolm");
}

void event_snapshot_lines(struct text *out, const char *prefix, const uint8_t *snapshot)
{
    for (unsigned slot = 0; slot < SLOTS; slot++) {
        /* Slots lie back to back, so slot 6 starts at byte 6 * 29 = 174. */
        const uint8_t *bytes = snapshot + slot * SLOT_BYTES;
        bool filled = false;
        for (unsigned i = 0; i < SLOT_BYTES; i++)
            filled = filled || bytes[i] != 0;
        if (!filled)
            continue;
        text_addf(out, "%s  slot %u %s:", prefix, slot, slot_names[slot]);
        for (unsigned i = 0; i < SLOT_BYTES; i++)
            text_addf(out, " %02x", bytes[i]);
        text_addc(out, '\n');
    }
}
