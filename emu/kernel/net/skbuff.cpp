/*
 * Packet buffers as two allocations, the sk_buff and its data block, both charged to the module
 * that calls alloc_skb. skb_put fills the block from the front, and netif_rx or either free
 * function ends the packet by freeing both.
 */
#include "module/caller_module.h"
#include "kernel/debug.h"
#include "kernel/ksyms.h"
#include "linux/bottom_half.h"
#include "linux/netdevice.h"
#include "linux/skbuff.h"
#include "linux/slab.h"

namespace kernel
{

namespace
{

void free_skb(struct sk_buff *skb)
{
    if (!skb)
        return;
    // The block is freed by head, not data, which moves: loopback_xmit advances data past the link
    // header.
    kfree(skb->head);
    kfree(skb);
}

} // namespace

extern "C" {

// Both blocks are the caller's, so its allocation failures and leaks apply to its packets.
struct sk_buff *alloc_skb(unsigned int size, gfp_t priority)
{
    const struct module *owner = module_of_code(__builtin_return_address(0));
    auto *skb = static_cast<struct sk_buff *>(
        __kmalloc_owned(sizeof(struct sk_buff), priority | __GFP_ZERO, owner));
    if (!skb)
        return nullptr;
    auto *data = static_cast<unsigned char *>(__kmalloc_owned(size, priority, owner));
    if (!data) {
        kfree(skb);
        return nullptr;
    }
    // There is no headroom. With size 100, skb_put of 60 returns head and leaves room for 40; a
    // further put of 41 panics. len starts at 0 from the zeroed allocation.
    skb->head = data;
    skb->data = data;
    skb->tail = data;
    skb->end = data + size;
    return skb;
}
KERNEL_EXPORT(alloc_skb);

void kfree_skb(struct sk_buff *skb)
{
    free_skb(skb);
}
KERNEL_EXPORT(kfree_skb);

void consume_skb(struct sk_buff *skb)
{
    free_skb(skb);
}
KERNEL_EXPORT(consume_skb);

unsigned char *skb_put(struct sk_buff *skb, unsigned int len)
{
    unsigned char *start = skb->tail;
    if (len > static_cast<unsigned long>(skb->end - skb->tail))
        panic("skb_over_panic: text:%s len:%u put:%u head:%p data:%p tail:%p end:%p",
              code_location(__builtin_return_address(0)).c_str(), skb->len, len,
              static_cast<void *>(skb->head), static_cast<void *>(skb->data),
              static_cast<void *>(skb->tail), static_cast<void *>(skb->end));
    skb->tail += len;
    skb->len += len;
    return start;
}
KERNEL_EXPORT(skb_put);

// No protocol takes packets here: each one received is consumed at once.
int netif_rx(struct sk_buff *skb)
{
    if (!skb)
        return NET_RX_DROP;
    // The packet is gone after this call, so a caller that needs its length reads it beforehand,
    // as loopback_xmit does.
    consume_skb(skb);
    return NET_RX_SUCCESS;
}
KERNEL_EXPORT(netif_rx);

void local_bh_disable(void) {}
KERNEL_EXPORT(local_bh_disable);

void local_bh_enable(void) {}
KERNEL_EXPORT(local_bh_enable);

} // extern "C"

} // namespace kernel
