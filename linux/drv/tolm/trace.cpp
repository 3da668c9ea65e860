/*
 * Composes trace lines, hex dumps and assertion reports for the kernel log. Once a call passes the
 * level test, trace_print writes an optional timestamp and the message into the shared szTraceBuff
 * with local interrupts off, then prints the buffer from its start so that the log prefix goes
 * along. TRACEMEM, the two handlers and SET_DEBUG_LEVEL print through TRACE, so debug_level
 * governs them as well.
 */
#include "tolm_kapi.h"
#include "trace.h"

/* "<2>": every trace line goes to the kernel log as critical, whatever its trace level. */
#define TRACE_LOG_PREFIX_LEN 3
#define TRACE_FLOOD_LIMIT    5

// These bits make 0x807, in force until init_module overwrites them with the module parameter.
tolm_u32 debug_level = TRACE_CRIT | TRACE_ASSERT | TRACE_MEMDUMP | TRACE_TTIMESTAMP;
char szTraceBuff[TRACE_LINE_SIZE] = "<2>";
struct tolm_k_timeval tStartTime;
tolm_s32 nPreventFlood;
char trace_name[TRACE_NAME_SIZE];

// ASSERT and WARNING share bit 0x2, so level 0x3 is listed as "CRIT, ASSERT, WARNING".
const struct trace_level_name MAPLEVEL[TRACE_LEVEL_NAMES] = {
    {TRACE_CRIT, "CRIT"},
    {TRACE_ASSERT, "ASSERT"},
    {TRACE_WARNING, "WARNING"},
    {TRACE_MEMDUMP, "MEMDUMP"},
    {TRACE_SMALL, "SMALL"},
    {TRACE_INFO, "INFO"},
    {TRACE_INTERFACE, "INTERFACE"},
    {TRACE_FILE_IO, "FILE_IO"},
    {TRACE_INT_IO, "INT_IO"},
    {TRACE_TTIMESTAMP, "TTIMESTAMP"},
    {TRACE_FUNC_CALL, "FUNC_CALL"},
    {TRACE_INT_CALL, "INT_CALL"},
    {TRACE_USER_MASKS, "USER_MASKS"},
    {TRACE_USER_MASKS1, "USER_MASKS1"},
    {TRACE_USER_MASKS2, "USER_MASKS2"},
    {TRACE_USER_MASKS3, "USER_MASKS3"},
};

void trace_print(tolm_u32 level, const char *fmt, ...)
{
    unsigned long flags;
    char *text = szTraceBuff + TRACE_LOG_PREFIX_LEN;
    // Leaves 509 of the 512 bytes, as the prefix must survive every line.
    tolm_size_t room = sizeof(szTraceBuff) - TRACE_LOG_PREFIX_LEN;
    tolm_va_list args;

    if (!trace_level_on(level))
        return;

    /* The line buffer and the start time are shared by every context, interrupts included. */
    flags = tolm_k_local_irq_save();
    if (debug_level & TRACE_TTIMESTAMP) {
        struct tolm_k_timeval now;
        long sec, usec;
        int n;

        tolm_k_do_gettimeofday(&now);
        if (tStartTime.tv_sec == 0)
            tStartTime = now;
        sec = now.tv_sec - tStartTime.tv_sec;
        usec = now.tv_usec - tStartTime.tv_usec;
        // Borrows a second: from 10 s 900000 us to 12 s 100000 us the differences are 2 and
        // -800000, which become 1 and 200000 and print as "001:200".
        if (usec < 0) {
            usec += 1000000;
            sec--;
        }
        n = tolm_k_snprintf(text, room, "%.3u:%.3d ", (unsigned int)sec, (int)(usec / 1000));
        text += n;
        room -= n;
    }
    __builtin_va_start(args, fmt);
    // A message longer than room is cut and still terminated.
    tolm_k_vsnprintf(text, room, fmt, args);
    __builtin_va_end(args);
    /* As data: a percent sign that came in through an argument is printed, not interpreted. */
    tolm_k_printk("%s", szTraceBuff);
    // Not earlier: an interrupt could overwrite the buffer before it was printed.
    tolm_k_local_irq_restore(flags);
}

int BytesToSz(const void *data, int length, char *text, int room)
{
    const tolm_u8 *bytes = static_cast<const tolm_u8 *>(data);
    int n;

    if (room > 0)
        text[0] = '\0';
    for (n = 0; n < length; n++) {
        // Three characters per byte plus one terminator: with room 10, three bytes need exactly 10
        // and fit, while a fourth would need 13, so the text ends after three. The long long
        // product keeps a large n from overflowing.
        if (3LL * (n + 1) + 1 > room)
            return 0;
        tolm_k_snprintf(text + 3 * n, room - 3 * n, "%.2X ", bytes[n]);
    }
    return 1;
}

void TRACEMEM(const char *label, const void *data, int length)
{
    char text[TRACE_DUMP_SIZE];
    int room, complete;

    /* The hex text is only worth building when the dump line will be printed. */
    if (!trace_level_on(TRACE_MEMDUMP))
        return;
    // BytesToSz leaves text untouched when room is 0 or less, as with a label of 177 characters,
    // and the trace below still needs a terminated string.
    text[0] = '\0';
    // A longer label shortens the dump: 6 characters leave 171, enough for 56 bytes (169
    // characters).
    room = TRACE_DUMP_SIZE - (int)tolm_k_strlen(label);
    complete = BytesToSz(data, length, text, room);
    TRACE(TRACE_MEMDUMP, "%s L:%3d[%s%s]\n", label, length, text, complete ? "" : "...");
}

void ASSERT_HANDLER(const char *file, int line)
{
    if (nPreventFlood < TRACE_FLOOD_LIMIT) {
        nPreventFlood++;
        TRACE(TRACE_ASSERT, "\x1b[0;35mAssertion \x1b[0m\x1b[1;33m@ %s: %d\n\x1b[0m", file, line);
    } else if (nPreventFlood == TRACE_FLOOD_LIMIT) {
        // Moving past the limit to 6 keeps the notice from repeating.
        nPreventFlood = TRACE_FLOOD_LIMIT + 1;
        TRACE(TRACE_CRIT, "\x1b[0;35mThe assertion output is preventive disabled\n\x1b[0m");
    }
}

// Logs the source position and nothing more; no file is written here.
void CORE_FILE_HANDLER(const char *file, int line)
{
    TRACE(TRACE_CRIT, "\x1b[0;35mCreate core file \x1b[0m\x1b[1;33m@ %s: %d\n\x1b[0m", file, line);
}

tolm_u32 SET_DEBUG_LEVEL(tolm_u32 level)
{
    tolm_u32 old = debug_level;
    char names[TRACE_LINE_SIZE] = "";
    unsigned int i;

    if (level == old)
        return old;
    if (level == 0)
        tolm_k_strlcpy(names, "OFF", sizeof(names));
    for (i = 0; level && i < TRACE_LEVEL_NAMES; i++) {
        // One common bit is enough to list a name, unlike trace_level_on, which wants every bit.
        if (!(MAPLEVEL[i].mask & level))
            continue;
        if (names[0])
            tolm_k_strlcat(names, ", ", sizeof(names));
        tolm_k_strlcat(names, MAPLEVEL[i].name, sizeof(names));
    }
    debug_level = level;
    /* Printed under the new level: only when it has SMALL, stamped when it has TTIMESTAMP. */
    TRACE(TRACE_SMALL, "Output level changed from 0x%X to 0x%X(%s)\n", old, level, names);
    return old;
}

// Combines the masks of the names given: "CRIT" and "SMALL" make 0x11. Unknown names are ignored,
// and if none matches the level becomes 0, which leaves just level 0 traces printing.
tolm_u32 SET_DEBUG_LEVEL_STR(int count, const char *const names[])
{
    tolm_u32 level = 0;
    int i;
    unsigned int row;

    for (i = 0; i < count; i++)
        for (row = 0; row < TRACE_LEVEL_NAMES; row++)
            if (tolm_k_strcmp(names[i], MAPLEVEL[row].name) == 0)
                level |= MAPLEVEL[row].mask;
    return SET_DEBUG_LEVEL(level);
}

tolm_u32 GET_DEBUG_LEVEL(void)
{
    return debug_level;
}

// Keeps at most 31 characters and returns the shared trace_name, which the next call overwrites.
char *SET_DEBUG_NAME(const char *name)
{
    int i;

    for (i = 0; i < TRACE_NAME_SIZE - 1; i++) {
        trace_name[i] = name[i];
        if (!name[i])
            break;
    }
    // Ends a name that filled the loop without reaching its own terminator.
    trace_name[TRACE_NAME_SIZE - 1] = '\0';
    return trace_name;
}
