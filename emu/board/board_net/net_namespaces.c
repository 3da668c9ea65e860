/*
 * board_net: the namespaces its netns lines make. The kernel makes a namespace with
 * copy_net_ns, which it does not export; kallsyms finds it.
 */

#include <linux/err.h>
#include <linux/errno.h>
#include <linux/kallsyms.h>
#include <linux/kernel.h>
#include <linux/list.h>
#include <linux/sched.h>
#include <linux/slab.h>
#include <linux/string.h>

#include "board_net.h"

/* Must match copy_net_ns of the running kernel: the call goes through a bare address, so the
   compiler cannot check it. */
typedef struct net *(*copy_net_ns_t)(unsigned long flags, struct net *net_ns);

static LIST_HEAD(board_netns_list);
/* NULL until a netns line finds the symbol, then kept for later ones; after a failed search the
   next line tries again. */
static copy_net_ns_t copy_net;

/* Runs once per symbol: 0 continues the walk, 1 ends it. Symbols that belong to a module are
   passed over, so only the kernel's own copy_net_ns is taken. */
static int find_copy_net_ns(void *data, const char *name, struct module *mod, unsigned long address)
{
    (void)data;
    if (mod || strcmp(name, "copy_net_ns"))
        return 0;
    copy_net = (copy_net_ns_t)address;
    return 1;
}

struct board_netns *board_netns_find(const char *name)
{
    struct board_netns *ns;

    list_for_each_entry(ns, &board_netns_list, list) if (!strcmp(ns->name, name)) return ns;
    return NULL;
}

/* The record is allocated before the namespace, so a failure of copy_net leaves only a kfree to
   do. The reference copy_net returns stays in ns->net until board_netns_release_all puts it. */
int board_netns_make(const char *line, const char *name)
{
    struct board_netns *ns;
    struct net *net;

    if (strlen(name) >= BOARD_NETNS_NAME_LEN)
        return board_net_refuse(line, -EINVAL, "a netns name has at most %d characters",
                                BOARD_NETNS_NAME_LEN - 1);
    if (board_netns_find(name))
        return board_net_refuse(line, -EEXIST, "netns %s is there already", name);
    if (!copy_net)
        kallsyms_on_each_symbol(find_copy_net_ns, NULL);
    if (!copy_net)
        return board_net_refuse(line, -ENOSYS, "the kernel has no copy_net_ns");
    ns = kzalloc(sizeof(*ns), GFP_KERNEL);
    if (!ns)
        return board_net_refuse(line, -ENOMEM, "no memory for the netns");
    net = copy_net(CLONE_NEWNET, &init_net);
    if (IS_ERR(net)) {
        kfree(ns);
        return board_net_refuse(line, PTR_ERR(net), "copy_net_ns gave %ld", PTR_ERR(net));
    }
    /* Fits with its terminator, as a name of BOARD_NETNS_NAME_LEN characters or more was refused
       above. */
    strcpy(ns->name, name);
    ns->net = net;
    list_add_tail(&ns->list, &board_netns_list);
    printk(KERN_INFO "board_net: netns %s made\n", name);
    return 0;
}

/* A namespace goes with its last reference; the kernel takes its lo down with it. */
void board_netns_release_all(void)
{
    struct board_netns *ns;

    while (!list_empty(&board_netns_list)) {
        ns = list_first_entry(&board_netns_list, struct board_netns, list);
        list_del(&ns->list);
        put_net(ns->net);
        kfree(ns);
    }
}
