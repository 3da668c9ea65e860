/* The board agent: /init of the board's initramfs. It sets the board up (the host's serial line,
 * /proc, the tree the board's processes see), then answers the host's requests one by one
 * (requests.c) until the host powers the board off. */

#include "children.h"
#include "lib.h"
#include "link.h"
#include "requests.h"
#include "sys.h"

/* The host's line: the board's second serial port. The kernel's console keeps the first. */
#define HOST_PORT "/dev/ttyS1"

/* On the kernel's console: the host shows it when the board does not answer. */
static void say(const char *text)
{
    sys_write(2, text, strlen(text));
}

static void power_off(void)
{
    for (;;)
        SYSCALL3(SYS_reboot, REBOOT_MAGIC1, REBOOT_MAGIC2, REBOOT_POWER_OFF);
}

static bool bring_up(void)
{
    if (link_open(HOST_PORT) < 0) {
        say("board-agent: cannot open " HOST_PORT "\n");
        return false;
    }
    /* The kernel's messages stay in its log, where the host reads them, off the console. */
    SYSCALL3(SYS_syslog, SYSLOG_LEVEL, 0, 1);
    if (SYSCALL5(SYS_mount, "proc", "/board/proc", "proc", 0, 0) < 0)
        say("board-agent: cannot mount /board/proc\n");
    if (modules_open("/agent/modules") < 0)
        say("board-agent: cannot open /agent/modules\n");
    if (children_init() < 0) {
        say("board-agent: no memory for the processes' slots\n");
        return false;
    }
    if (SYSCALL1(SYS_chdir, "/board") < 0 || SYSCALL1(SYS_chroot, ".") < 0 ||
        SYSCALL1(SYS_chdir, "/") < 0) {
        say("board-agent: cannot go into /board\n");
        return false;
    }
    return true;
}

__attribute__((noreturn)) void init_main(void)
{
    static struct agent_header h;
    static uint8_t payload[AGENT_MAX_PAYLOAD];
    if (bring_up())
        while (link_receive(&h, payload) && serve_request(&h, payload))
            ;
    power_off();
    for (;;)
        ;
}
