#include "message.h"

#include "stress.h"

size_t message_length(unsigned sender, uint32_t seq)
{
    return MESSAGE_MIN + (seq * 7 + sender * 3) % (MESSAGE_MAX - MESSAGE_MIN + 1);
}

static uint8_t message_byte(unsigned sender, uint32_t seq, size_t i)
{
    return (uint8_t)(seq * 31 + i * 7 + sender);
}

size_t message_build(unsigned sender, uint32_t seq, uint8_t *buf)
{
    size_t n = message_length(sender, seq);
    buf[0] = (uint8_t)sender;
    buf[1] = (uint8_t)(seq >> 24);
    buf[2] = (uint8_t)(seq >> 16);
    buf[3] = (uint8_t)(seq >> 8);
    buf[4] = (uint8_t)seq;
    for (size_t i = MESSAGE_MIN; i < n; i++)
        buf[i] = message_byte(sender, seq, i);
    return n;
}

const char *message_parse(const uint8_t *buf, long n, unsigned *sender, uint32_t *seq)
{
    if (n < MESSAGE_MIN)
        return "too short for a message";
    if (buf[0] >= SENDERS)
        return "no sender of that number";
    *sender = buf[0];
    *seq = (uint32_t)buf[1] << 24 | (uint32_t)buf[2] << 16 | (uint32_t)buf[3] << 8 | buf[4];
    if ((size_t)n != message_length(*sender, *seq))
        return "not the length that message was sent with";
    for (long i = MESSAGE_MIN; i < n; i++)
        if (buf[i] != message_byte(*sender, *seq, (size_t)i))
            return "other bytes than were sent";
    return NULL;
}
