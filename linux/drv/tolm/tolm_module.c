/*
 * Loads and unloads the driver. Loading sets the trace level, initialises the record of each
 * minor, registers the character device and then adds a proc entry. Unloading removes the device
 * and the proc entry if loading obtained them. The major number travels in param_tolm_major, where
 * 0 asks for a dynamic one and is replaced by the number assigned.
 */
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/kernel.h>
#include <linux/fs.h>
#include <linux/proc_fs.h>

#include "tolm.h"
#include "tolm_ops.h"
#include "driver_major.h"
#include "trace.h"

#define TOLM_PROCX_PATH "driver/tolmX"

int param_tolm_debug;
int param_tolm_major;

module_param(param_tolm_debug, int, 0);
MODULE_PARM_DESC(param_tolm_debug, "debug traces level");
module_param(param_tolm_major, int, 0);
MODULE_PARM_DESC(param_tolm_major, "tolm major");

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("tolm : comminication between kernel and user mode");

struct tolm_state tolm_global;

/* What load obtained, so that unload gives back exactly that. */
static int tolm_chrdev_registered;
/* Stays null when the entry could not be created, which loading tolerates. */
static struct proc_dir_entry *tolm_procX;

/* Fills the kernel's page with 6 bytes of fixed text. The offset can be ignored: with *start left
   unset the kernel applies it itself, and *eof says nothing follows. */
static int tolm_read_procX(char *page, char **start, off_t off, int count, int *eof, void *data)
{
    int n = sprintf(page, "empty\n");

    (void)start;
    (void)off;
    (void)count;
    (void)data;
    *eof = 1;
    return n;
}

int init_module(void)
{
    unsigned int minor;
    int r;

    /* Set first, so that the traces made while loading already obey the parameter. */
    debug_level = (tolm_u32)param_tolm_debug;
    printk("<6>tolm V:%d.%d.%d Loading ...\n", TOLM_VERSION_MAJOR, TOLM_VERSION_MINOR,
           TOLM_VERSION_BUILD);
    /* Every record an operation or an export touches, ready before the device is reachable. */
    for (minor = 0; minor < TOLM_MINOR_COUNT; minor++)
        tolm_minors[minor].init();

    r = register_chrdev(param_tolm_major, TOLM_NAME, &tolm_fops);
    if (r < 0) {
        /* The module stays loaded for the exported functions, without device or proc files. */
        TRACE(TRACE_CRIT, "tolm Fail to register chardev %d\n", r);
        return 0;
    }
    tolm_chrdev_registered = 1;

    /* register_chrdev returns the major just in the dynamic case; for a requested major of, say,
       240 it returns 0, so the parameter has to be used instead of r. */
    if (param_tolm_major == 0) {
        register_driver_major(TOLM_NAME, r);
        /* cleanup_module unregisters by this variable, so it must hold the real number. */
        param_tolm_major = r;
    } else {
        register_driver_major(TOLM_NAME, param_tolm_major);
    }

    tolm_procX = create_proc_entry(TOLM_PROCX_PATH, 0, NULL);
    if (tolm_procX) {
        tolm_procX->read_proc = tolm_read_procX;
        tolm_procX->data = NULL;
    }
    return 0;
}

void cleanup_module(void)
{
    TRACE(TRACE_CRIT, "tolm Unloading ...\n");
    if (tolm_procX)
        remove_proc_entry(TOLM_PROCX_PATH, NULL);
    if (tolm_chrdev_registered)
        unregister_chrdev(param_tolm_major, TOLM_NAME);
    unregister_driver_major(TOLM_NAME);
}
