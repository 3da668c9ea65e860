#ifndef BOARDRUN_EVENT_SNAPSHOT_H
#define BOARDRUN_EVENT_SNAPSHOT_H

/* tolm's event snapshot, the 232 bytes a read of minor 1 returns, as the console decodes it:
 * eight slots of 29 bytes, each named by the event that fills it.
 *   slot 6 dtmf: 01 07 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ...
 */

#include <stdbool.h>
#include <stdint.h>

#include "text.h"

#define EVENT_SNAPSHOT_SIZE 232

/* Whether the descriptor of process pid is open on minor 1 of the character device "tolm". */
bool reads_event_channel(int pid, int fd);

/* Adds one line per slot that holds a non-zero byte, in slot order: the prefix, two blanks, then
 * "slot N NAME:" and the slot's bytes. */
void event_snapshot_lines(struct text *out, const char *prefix, const uint8_t *snapshot);

#endif
