/*
 * tolm's board tools on the board: each runs as a process of its own while this program plays the
 * board's kernel code through its control files (/proc/board/msg, events, dtmf, net), then shows
 * what the tool printed and how it ended, as "$ COMMAND", its lines and "[exit N]".
 */

/* clang-format off */
/*
 * CHECK-LABEL: $ tolmcat -c 3
 * CHECK-NEXT: hello
 * CHECK-NEXT: tab\there\n
 * CHECK-NEXT: \x01\xff
 * CHECK-NEXT: [exit 0]
 * CHECK-LABEL: $ tolmcat -x -c 1
 * CHECK-NEXT: 41 42 00
 * CHECK-NEXT: [exit 0]
 *
 * A message longer than the channel holds is dropped when it is sent.
 * CHECK-LABEL: $ tolmcat -c 1
 * CHECK-NEXT: after
 * CHECK-NEXT: [exit 0]
 * CHECK-LABEL: $ tolmcat -t 1 -c 2
 * CHECK-NEXT: one
 * CHECK-NEXT: tolmcat: no message for 1 s: 1 of 2 read
 * CHECK-NEXT: [exit 2]
 * CHECK-LABEL: $ tolmcat -t 0
 * CHECK-NEXT: [exit 0]
 * CHECK-LABEL: $ tolmcat -t 0
 * CHECK-NEXT: tolmcat: can't open '/dev/tolm0': Operation not permitted (another file holds its read side)
 * CHECK-NEXT: [exit 1]
 * CHECK-LABEL: $ tolmcat -c 1
 * CHECK-NEXT: end
 * CHECK-NEXT: [exit 0]
 * CHECK-LABEL: $ tolmcat -c 0
 * CHECK-NEXT: tolmcat: invalid number '0' for -c (1 to 2147483647)
 * CHECK-NEXT: Usage: tolmcat [-x] [-c COUNT] [-t SECONDS] [-d DEVICE]
 * CHECK: [exit 1]
 *
 * CHECK-LABEL: $ tolmwatch -c 2
 * CHECK-NEXT: 4 tolm_cub 83 01 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
 * CHECK-NEXT: 6 dtmf 7
 * CHECK-NEXT: [exit 0]
 *
 * An event of a source stays pending while the channel is closed.
 * CHECK-LABEL: $ tolmwatch -t 0
 * CHECK-NEXT: 0 tolm_usb_bad_probe 01 aa 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
 * CHECK-NEXT: [exit 0]
 * CHECK-LABEL: $ tolmwatch -t 0
 * CHECK-NEXT: tolmwatch: can't open '/dev/tolm1': Operation not permitted (another file holds the channel)
 * CHECK-NEXT: [exit 1]
 * CHECK-LABEL: $ tolmwatch -p 500 -t 1 -c 1
 * CHECK-NEXT: 1 tolm_usb_probe_II 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
 * CHECK-NEXT: [exit 0]
 *
 * CHECK-LABEL: $ tolmctl netinfo eth9
 * CHECK-NEXT: eth9 at {{[0-9]+}} us:
 * CHECK-NEXT:     rx_packets: 3
 * CHECK-NEXT:     tx_packets: 2
 * CHECK-NEXT:     rx_bytes: 300
 * CHECK-NEXT:     tx_bytes: 128
 * CHECK:     tx_compressed: 0
 * CHECK-NEXT: [exit 0]
 * CHECK-LABEL: $ tolmctl reset eth9
 * CHECK-NEXT: [exit 0]
 * CHECK-LABEL: $ tolmctl netinfo eth9
 * CHECK-NEXT: eth9 at {{[0-9]+}} us:
 * CHECK-NEXT:     rx_packets: 0
 * CHECK-NEXT:     tx_packets: 0
 * CHECK-NEXT:     rx_bytes: 0
 * CHECK-NEXT:     tx_bytes: 0
 * CHECK-LABEL: $ tolmctl netinfo nothere
 * CHECK-NEXT: tolmctl: netinfo: no interface 'nothere'
 * CHECK-NEXT: [exit 1]
 * CHECK-LABEL: $ tolmctl reset abcdefghijklmnopq
 * CHECK-NEXT: tolmctl: interface name over 16 bytes: 'abcdefghijklmnopq'
 * CHECK-NEXT: [exit 1]
 * CHECK-LABEL: $ tolmctl poll -t 1 1000
 * CHECK-NEXT: polling every 1000 ms
 * CHECK-NEXT: polling stopped
 * CHECK-NEXT: [exit 0]
 * CHECK-LABEL: $ tolmctl frobnicate
 * CHECK-NEXT: tolmctl: unknown command 'frobnicate'
 * CHECK: [exit 1]
 *
 * CHECK-LABEL: $ board_app
 * CHECK-NEXT: message of 8 bytes: from cub
 * CHECK-NEXT: event: slot 4, record byte 0 0x1
 * CHECK-NEXT: lo: {{[0-9]+}} packets received, {{[0-9]+}} sent
 * CHECK-NEXT: [exit 0]
 *
 * The polling's start and stop lines, from tolm's traces at level INFO.
 * CHECK-LABEL: --- kernel log
 * CHECK: Start net stat polling for 1 if's. Period 500 ms
 * CHECK: Stop net stat polling
 * CHECK: Start net stat polling for 1 if's. Period 1000 ms
 * CHECK: Stop net stat polling
 */
/* clang-format on */

#define _GNU_SOURCE

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

struct child {
    pid_t pid;
    int out;
    char line[256];
};

/* Starts /bin/ARGV[0] with its output (both streams) on a pipe. */
static void start(struct child *c, const char *const *argv)
{
    char path[64];
    int p[2], i;

    c->line[0] = '\0';
    for (i = 0; argv[i]; i++)
        snprintf(c->line + strlen(c->line), sizeof c->line - strlen(c->line), "%s%s", i ? " " : "",
                 argv[i]);
    if (pipe(p) != 0) {
        perror("pipe");
        exit(1);
    }
    c->pid = fork();
    if (c->pid == 0) {
        dup2(p[1], 1);
        dup2(p[1], 2);
        close(p[0]);
        close(p[1]);
        snprintf(path, sizeof path, "/bin/%s", argv[0]);
        execv(path, (char *const *)argv);
        perror(path);
        _exit(127);
    }
    close(p[1]);
    c->out = p[0];
}

static void nap(long ms)
{
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000};

    nanosleep(&t, NULL);
}

/* Waits until the child has NODE open: then what is sent to its channel reaches it. */
static void wait_open(const struct child *c, const char *node)
{
    char fd_path[64], target[64];
    int tries, fd;

    for (tries = 0; tries < 500; tries++) {
        for (fd = 3; fd < 8; fd++) {
            ssize_t n;

            snprintf(fd_path, sizeof fd_path, "/proc/%d/fd/%d", (int)c->pid, fd);
            n = readlink(fd_path, target, sizeof target - 1);
            if (n > 0) {
                target[n] = '\0';
                if (!strcmp(target, node))
                    return;
            }
        }
        nap(10);
    }
    printf("%s never opened %s\n", c->line, node);
}

/* What the child printed, and how it ended. */
static void finish(struct child *c)
{
    char buf[4096];
    ssize_t n;
    int status;

    printf("$ %s\n", c->line);
    fflush(stdout);
    while ((n = read(c->out, buf, sizeof buf)) > 0)
        fwrite(buf, 1, (size_t)n, stdout);
    close(c->out);
    waitpid(c->pid, &status, 0);
    if (WIFEXITED(status))
        printf("[exit %d]\n", WEXITSTATUS(status));
    else
        printf("[signal %d]\n", WTERMSIG(status));
    fflush(stdout);
}

static void run(const char *const *argv)
{
    struct child c;

    start(&c, argv);
    finish(&c);
}

/* One write of LEN bytes to a control file of the board's kernel code. */
static void put_bytes(const char *path, const char *bytes, size_t len)
{
    int fd = open(path, O_WRONLY);

    if (fd < 0 || write(fd, bytes, len) != (ssize_t)len)
        printf("write %s: %s\n", path, strerror(errno));
    if (fd >= 0)
        close(fd);
}

static void put(const char *path, const char *text)
{
    put_bytes(path, text, strlen(text));
}

static void message_tool(void)
{
    const char *const cat3[] = {"tolmcat", "-c", "3", NULL};
    const char *const hex[] = {"tolmcat", "-x", "-c", "1", NULL};
    const char *const one[] = {"tolmcat", "-c", "1", NULL};
    const char *const short_wait[] = {"tolmcat", "-t", "1", "-c", "2", NULL};
    const char *const queued[] = {"tolmcat", "-t", "0", NULL};
    const char *const zero[] = {"tolmcat", "-c", "0", NULL};
    char big[85];
    struct child c, holder;

    start(&c, cat3);
    wait_open(&c, "/dev/tolm0");
    put("/proc/board/msg", "hello");
    put("/proc/board/msg", "tab\there\n");
    put_bytes("/proc/board/msg", "\x01\xff", 2);
    finish(&c);

    start(&c, hex);
    wait_open(&c, "/dev/tolm0");
    put_bytes("/proc/board/msg", "AB", 3);
    finish(&c);

    start(&c, one);
    wait_open(&c, "/dev/tolm0");
    memset(big, 'x', sizeof big);
    put_bytes("/proc/board/msg", big, sizeof big);
    put("/proc/board/msg", "after");
    finish(&c);

    start(&c, short_wait);
    wait_open(&c, "/dev/tolm0");
    put("/proc/board/msg", "one");
    finish(&c);

    run(queued);
    start(&holder, one);
    wait_open(&holder, "/dev/tolm0");
    run(queued);
    put("/proc/board/msg", "end");
    finish(&holder);
    run(zero);
}

static void event_tool(void)
{
    const char *const two[] = {"tolmwatch", "-c", "2", NULL};
    const char *const pending[] = {"tolmwatch", "-t", "0", NULL};
    const char *const polling[] = {"tolmwatch", "-p", "500", "-t", "1", "-c", "1", NULL};
    struct child c, holder;

    start(&c, two);
    wait_open(&c, "/dev/tolm1");
    put("/proc/board/events", "tolm_cub 83 01 02");
    nap(100);
    put("/proc/board/dtmf", "7");
    finish(&c);

    put("/proc/board/events", "tolm_usb_bad_probe 01 aa");
    run(pending);

    start(&holder, polling);
    wait_open(&holder, "/dev/tolm1");
    run(pending);
    put("/proc/board/events", "tolm_usb_probe_II 03");
    finish(&holder);
}

static void control_tool(void)
{
    const char *const info[] = {"tolmctl", "netinfo", "eth9", NULL};
    const char *const reset[] = {"tolmctl", "reset", "eth9", NULL};
    const char *const unknown[] = {"tolmctl", "netinfo", "nothere", NULL};
    const char *const too_long[] = {"tolmctl", "reset", "abcdefghijklmnopq", NULL};
    const char *const polling[] = {"tolmctl", "poll", "-t", "1", "1000", NULL};
    const char *const wrong[] = {"tolmctl", "frobnicate", NULL};

    put("/proc/board/net", "add eth9\nrx eth9 3 300\ntx eth9 2 128\n");
    run(info);
    run(reset);
    run(info);
    run(unknown);
    run(too_long);
    run(polling);
    run(wrong);
}

static void example(void)
{
    const char *const app[] = {"board_app", NULL};
    struct child c;

    start(&c, app);
    wait_open(&c, "/dev/tolm1");
    put("/proc/board/msg", "from cub");
    put("/proc/board/events", "tolm_cub 01");
    finish(&c);
}

int main(void)
{
    setvbuf(stdout, NULL, _IONBF, 0);
    message_tool();
    event_tool();
    control_tool();
    example();
    return 0;
}
