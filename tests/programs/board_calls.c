/*
 * board_calls: makes calls on tolm's message channel whose numbers differ between the host and
 * the board (open flags, errno values, poll bits, ioctl commands) and prints what each gave, in
 * the host's names.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "tolm_ioctl.h"

static void report(const char *what, long result)
{
    if (result < 0)
        printf("%s: -1 %s\n", what, strerrorname_np(errno));
    else
        printf("%s: %ld\n", what, result);
}

int main(void)
{
    char buf[84];
    struct pollfd pfd;
    struct netinfo_request req;
    int off = 0, msg;
    char *pages;
    int fd = open("/dev/tolm0", O_RDWR | O_NONBLOCK);

    report("open", fd);
    report("read", read(fd, buf, sizeof buf));
    pfd.fd = fd;
    pfd.events = POLLIN | POLLOUT | POLLWRNORM;
    report("poll", poll(&pfd, 1, 0));
    printf("revents:%s%s%s\n", pfd.revents & POLLIN ? " POLLIN" : "",
           pfd.revents & POLLOUT ? " POLLOUT" : "", pfd.revents & POLLWRNORM ? " POLLWRNORM" : "");
    memset(&req, 0, sizeof req);
    strcpy(req.u.if_name.name, "lo");
    report("netinfo", ioctl(fd, TOLM_IOC_NETINFO, &req));
    report("netinfo NULL", ioctl(fd, TOLM_IOC_NETINFO, NULL));
    report("FIONBIO", ioctl(fd, FIONBIO, &off));
    off = 1;
    report("FIONBIO on", ioctl(fd, FIONBIO, &off));

    /* Three bytes before an inaccessible page: a message of them is sent, one of more faults. */
    pages = mmap(NULL, 8192, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    mprotect(pages + 4096, 4096, PROT_NONE);
    memcpy(pages + 4093, "abc", 3);
    msg = open("/proc/board/msg", O_WRONLY);
    report("send past the page", write(msg, pages + 4093, 10));
    report("send", write(msg, pages + 4093, 3));
    report("close msg", close(msg));
    report("read short", read(fd, pages + 4094, sizeof buf));
    report("close", close(fd));
    report("read closed", read(fd, buf, sizeof buf));
    return 0;
}
