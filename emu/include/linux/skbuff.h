#ifndef _EMU_LINUX_SKBUFF_H
#define _EMU_LINUX_SKBUFF_H

#include "types.h"
#include "gfp.h"

__KERNEL_API_BEGIN

struct net_device;

/* A packet: len bytes from data on, in a buffer from head to end with room up to end after tail. */
struct sk_buff {
    struct sk_buff *next;
    struct sk_buff *prev;
    struct net_device *dev;
    unsigned int len;
    __u16 queue_mapping;
    __be16 protocol;
    unsigned char *tail;
    unsigned char *end;
    unsigned char *head;
    unsigned char *data;
};

/* A packet with room for size bytes and none used yet; null when memory is short. */
struct sk_buff *alloc_skb(unsigned int size, gfp_t priority);
/* Frees a packet that was dropped. */
void kfree_skb(struct sk_buff *skb);
/* Frees a packet that was used. */
void consume_skb(struct sk_buff *skb);
/* Extends the used data by len bytes at its end and returns where they start. Extending it beyond
 * the buffer is a kernel BUG (skb_over_panic). */
unsigned char *skb_put(struct sk_buff *skb, unsigned int len);

static inline void skb_reserve(struct sk_buff *skb, int len)
{
    skb->data += len;
    skb->tail += len;
}

static inline unsigned int skb_headroom(const struct sk_buff *skb)
{
    return skb->data - skb->head;
}

static inline void skb_set_queue_mapping(struct sk_buff *skb, u16 queue_mapping)
{
    skb->queue_mapping = queue_mapping;
}

static inline u16 skb_get_queue_mapping(const struct sk_buff *skb)
{
    return skb->queue_mapping;
}

__KERNEL_API_END

#define dev_kfree_skb(a) consume_skb(a)

#endif
