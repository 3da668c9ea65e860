#include <errno.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "real_bench.h"

void peer_start(struct peer *peer, void (*body)(void *arg, int ack), void *arg)
{
    int acks[2];

    if (pipe(acks) != 0)
        fail("can't make a pipe: %m");
    peer->pid = fork();
    if (peer->pid < 0)
        fail("can't fork: %m");
    if (peer->pid == 0) {
        close(acks[0]);
        body(arg, acks[1]);
        _exit(0);
    }
    close(acks[1]);
    peer->acks = acks[0];
    peer_wait_ack(peer);
}

void peer_wait_ack(const struct peer *peer)
{
    char byte;
    ssize_t n;

    do
        n = read(peer->acks, &byte, 1);
    while (n < 0 && errno == EINTR);
    /* The peer reports its own failure before it ends. */
    if (n != 1)
        fail("the other process ended without an acknowledgement");
}

void peer_finish(struct peer *peer)
{
    int status;

    if (waitpid(peer->pid, &status, 0) != peer->pid)
        fail("can't wait for the other process: %m");
    close(peer->acks);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("the other process failed (status %#x)", status);
}

void send_ack(int ack)
{
    write_or_fail(ack, "a", 1, "an acknowledgement");
}
