#ifndef BOARD_AGENT_REQUESTS_H
#define BOARD_AGENT_REQUESTS_H

/* The host's requests (protocol.h), each answered with its raw result. */

#include <stdbool.h>
#include <stdint.h>

#include "protocol.h"

/* Keeps the directory of the initramfs's module files for AGENT_INSMOD (before the chroot). */
long modules_open(const char *path);
/* Answers one request; false once the board is to power off. */
bool serve_request(const struct agent_header *h, const uint8_t *payload);

#endif
