/*
 * A board application in a few lines, the starting point for one of your own: it waits on tolm's
 * message and event channels at once, prints the first message and the first snapshot's events,
 * then asks for the statistics of the loopback interface. Plain C against tolm_ioctl.h:
 *
 *     cc -I linux/drv/tolm -o board_app board_app.c                        (the host)
 *     tools/board-cc -I linux/drv/tolm -o board_app board_app.c            (the board)
 */

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "tolm_ioctl.h"

int main(void)
{
    struct pollfd fds[2];
    int msg = open("/dev/tolm0", O_RDONLY), event = open("/dev/tolm1", O_RDONLY);
    int ctl = open("/dev/tolm2", O_RDONLY), got_message = 0, got_event = 0, slot;
    struct netinfo_request request;

    if (msg < 0 || event < 0 || ctl < 0) {
        perror("board_app: open /dev/tolm0, /dev/tolm1 and /dev/tolm2");
        return 1;
    }
    fds[0].fd = msg;
    fds[1].fd = event;
    fds[0].events = fds[1].events = POLLIN;
    while (!got_message || !got_event) {
        if (poll(fds, 2, 10000) <= 0) {
            fprintf(stderr, "board_app: nothing came in 10 s\n");
            return 1;
        }
        if (fds[0].revents & POLLIN) {
            char text[TOLM_MSG_MAX_BYTES];
            ssize_t n = read(msg, text, sizeof text);

            if (n >= 0) {
                printf("message of %d bytes: %.*s\n", (int)n, (int)n, text);
                got_message = 1;
            }
        }
        if (fds[1].revents & POLLIN) {
            struct tolm_event_snapshot snapshot;

            /* 0 when the event was taken already; each filled slot has its pending bit. */
            if (read(event, &snapshot, sizeof snapshot) == TOLM_EVENT_SNAPSHOT_SIZE) {
                for (slot = 0; slot < TOLM_EVENT_SLOTS; slot++) {
                    const tolm_ioc_u8 *bytes = snapshot.slot[slot];

                    if (!(bytes[0] & TOLM_EVENT_PENDING))
                        continue;
                    if (slot == TOLM_EVENT_SLOT_DTMF)
                        printf("event: DTMF digit %u\n", bytes[TOLM_EVENT_DTMF_DIGIT]);
                    else
                        printf("event: slot %d, record byte 0 %#x\n", slot, bytes[0]);
                }
                got_event = 1;
            }
        }
    }

    memset(&request, 0, sizeof request);
    strncpy(request.u.if_name.name, "lo", sizeof request.u.if_name.name);
    if (ioctl(ctl, TOLM_IOC_NETINFO, &request) < 0) {
        perror("board_app: TOLM_IOC_NETINFO lo");
        return 1;
    }
    printf("lo: %lu packets received, %lu sent\n", (unsigned long)request.u.counters.rx_packets,
           (unsigned long)request.u.counters.tx_packets);
    return 0;
}
