#ifndef BOARDRUN_FLAGS_H
#define BOARDRUN_FLAGS_H

/* The board's open flags, poll bits and ioctl commands: read from a script by name, shown by name.
 */

#include <stdbool.h>
#include <stdint.h>

/* "O_RDWR|O_NONBLOCK", a number, or names and numbers joined by '|'. False on an unknown name. */
bool parse_open_flags(const char *text, uint32_t *flags);
/* The access mode by name, then the other flags, then any unknown bits in hex. */
const char *open_flags_string(uint32_t flags);

bool parse_poll_events(const char *text, uint32_t *events);
/* "POLLIN|POLLRDNORM"; "0" for none. */
const char *poll_events_string(uint32_t events);

/* An ioctl command by name (the ones the VFS handles), or a number. */
bool parse_ioctl_cmd(const char *text, uint32_t *cmd);
/* The name of a command, else its decoding in the board's encoding:
 * "_IOC(_IOC_READ, 0x74, 0x1, 0x64)". */
const char *ioctl_cmd_string(uint32_t cmd);

#endif
