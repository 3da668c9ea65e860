#ifndef BOARD_AGENT_LINK_H
#define BOARD_AGENT_LINK_H

/* The agent's end of the host's serial line (protocol.h): frames in, frames out. */

#include <stdbool.h>
#include <stdint.h>

#include "protocol.h"

/* Opens the port in raw mode (8 bits, no echo, no line editing, no translation); <0 on failure. */
long link_open(const char *path);
/* The next good frame; a frame that fails its checks is dropped. False when the line is gone. */
bool link_receive(struct agent_header *h, uint8_t *payload);

/* A reply, built in one buffer and sent at once; what is written goes up to limit, no further
 * (a batch's sub-reply keeps room for the error that replaces it when it does not fit). */
struct reply {
    uint8_t data[AGENT_MAX_PAYLOAD];
    uint32_t length;
    uint32_t limit;
    bool overflow;
};
void reply_word(struct reply *r, uint32_t word);
void reply_bytes(struct reply *r, const void *bytes, uint32_t n);
/* Room left for bytes. */
uint32_t reply_room(const struct reply *r);
void link_send(uint32_t type, uint32_t seq, const struct reply *r);

#endif
