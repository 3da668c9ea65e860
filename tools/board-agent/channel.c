#include "channel.h"

#include "lib.h"
#include "sys.h"

static uint8_t *slots;

uint8_t *slot_of(int index)
{
    return slots + (size_t)index * SLOT_SIZE;
}

uint32_t unmapped_address(void)
{
    return (uint32_t)(uintptr_t)slot_of(MAX_CHILDREN);
}

long channel_init(void)
{
    size_t len = (size_t)MAX_CHILDREN * SLOT_SIZE + PAGE_SIZE;
    long addr = sys_mmap(NULL, len, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (addr < 0 && addr > -4096)
        return addr;
    slots = (uint8_t *)addr;
    /* The page after the slots stays unmapped: an address that faults in every process. */
    return sys_munmap(slot_of(MAX_CHILDREN), PAGE_SIZE);
}

long channel_send(int fd, const struct child_request *r, int pass_fd)
{
    struct board_iovec iov = {(void *)r, sizeof *r};
    union {
        struct board_cmsghdr h;
        uint8_t bytes[sizeof(struct board_cmsghdr) + sizeof(int)];
    } control;
    struct board_msghdr msg = {NULL, 0, &iov, 1, NULL, 0, 0};
    if (pass_fd >= 0) {
        control.h.len = sizeof control.bytes;
        control.h.level = SOL_SOCKET;
        control.h.type = SCM_RIGHTS;
        memcpy(control.bytes + sizeof control.h, &pass_fd, sizeof pass_fd);
        msg.control = &control;
        msg.controllen = sizeof control.bytes;
    }
    long n;
    do
        n = SYSCALL3(SYS_sendmsg, fd, &msg, 0);
    while (n == -AGENT_EINTR);
    return n;
}
