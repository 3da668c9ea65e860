#ifndef BOARDSTRESS_MESSAGE_H
#define BOARDSTRESS_MESSAGE_H

/* The messages the senders hand to tolm through /proc/board/msg: the sender's number, its
 * sequence number (big-endian) and bytes that follow from both, 5 to 40 bytes in all, so that
 * the reader can tell each message whole, in order, from any other. */

#include <stddef.h>
#include <stdint.h>

#define MESSAGE_MIN 5
#define MESSAGE_MAX 40

size_t message_length(unsigned sender, uint32_t seq);
/* Writes message (sender, seq) into buf (MESSAGE_MAX bytes); returns its length. */
size_t message_build(unsigned sender, uint32_t seq, uint8_t *buf);
/* NULL when buf's n bytes are message (*sender, *seq) exactly, else what is wrong with them. */
const char *message_parse(const uint8_t *buf, long n, unsigned *sender, uint32_t *seq);

#endif
