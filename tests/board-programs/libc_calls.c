/*
 * The calls a board program relies on, through the board's C library on the board's real kernel:
 * stdio, stat and fstat of tolm's nodes, open, read and poll on the message channel, ioctl, signals
 * and an interrupted call, fork and wait, pipes, the clocks. Each line says what a call gave.
 *
 * CHECK: stdio: 42 -7 0x2a text
 * CHECK: /proc/driver/tolm: major [[MAJOR:[0-9]+]]
 * CHECK: stat /dev/tolm0: character device [[MAJOR]],0
 * CHECK: fstat /dev/tolm2: character device [[MAJOR]],2
 * CHECK: read, nothing queued: -1 EAGAIN
 * CHECK: poll, nothing queued: 0
 * CHECK: poll, one message queued: 1 revents 0x1
 * CHECK: read: 5 "hello"
 * CHECK: ioctl TOLM_IOC_NETINFO lo: 0
 * CHECK: ioctl of another type: -1 ENOTTY
 * CHECK: ioctl TOLM_IOC_NETINFO, kernel address: -1 EFAULT
 * CHECK: signal handler ran: SIGUSR1
 * CHECK: read, interrupted by SIGALRM: -1 EAGAIN
 * CHECK: fork and wait: exit 3
 * CHECK: fork and wait: signal 9
 * CHECK: pipe: "from the child"
 * CHECK: clocks: monotonic moved on, wall clock set
 * CHECK: done
 * CHECK: --- kernel log
 * CHECK: tolm V:2.0.14092009 Loading ...
 */

#define _GNU_SOURCE

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "tolm_ioctl.h"

static void result(const char *what, long r)
{
    if (r < 0)
        printf("%s: -1 %s\n", what,
               errno == EAGAIN   ? "EAGAIN"
               : errno == ENOTTY ? "ENOTTY"
               : errno == EFAULT ? "EFAULT"
                                 : strerror(errno));
    else
        printf("%s: %ld\n", what, r);
}

static void node(const char *what, const struct stat *st)
{
    printf("%s: %s %u,%u\n", what, S_ISCHR(st->st_mode) ? "character device" : "not a device",
           major(st->st_rdev), minor(st->st_rdev));
}

static void send_message(const char *text)
{
    int fd = open("/proc/board/msg", O_WRONLY);

    if (fd < 0 || write(fd, text, strlen(text)) < 0)
        perror("/proc/board/msg");
    if (fd >= 0)
        close(fd);
}

static volatile sig_atomic_t caught;

static void on_signal(int sig)
{
    caught = sig;
}

int main(void)
{
    char text[64], buf[TOLM_MSG_MAX_BYTES];
    struct netinfo_request request;
    struct timespec before, after, nap = {0, 50000000};
    struct sigaction action;
    struct pollfd p;
    struct stat st;
    FILE *proc;
    int fd, ctl, status, pipefd[2];
    pid_t pid;
    long n;

    snprintf(text, sizeof text, "%d %lld %#x %s", 42, -7LL, 42, "text");
    printf("stdio: %s\n", text);

    proc = fopen(TOLM_MAJOR_PROC, "r");
    if (!proc || !fgets(text, sizeof text, proc))
        perror(TOLM_MAJOR_PROC);
    else
        printf("%s: major %s\n", TOLM_MAJOR_PROC, text);
    if (proc)
        fclose(proc);

    if (stat("/dev/tolm0", &st) == 0)
        node("stat /dev/tolm0", &st);
    ctl = open("/dev/tolm2", O_RDONLY);
    if (ctl >= 0 && fstat(ctl, &st) == 0)
        node("fstat /dev/tolm2", &st);
    else
        perror("fstat /dev/tolm2");

    fd = open("/dev/tolm0", O_RDONLY | O_NONBLOCK);
    result("read, nothing queued", read(fd, buf, sizeof buf));
    p.fd = fd;
    p.events = POLLIN;
    result("poll, nothing queued", poll(&p, 1, 100));
    send_message("hello");
    n = poll(&p, 1, 1000);
    printf("poll, one message queued: %ld revents %#x\n", n, (unsigned)p.revents);
    n = read(fd, buf, sizeof buf);
    printf("read: %ld \"%.*s\"\n", n, n > 0 ? (int)n : 0, buf);

    memset(&request, 0, sizeof request);
    strcpy(request.u.if_name.name, "lo");
    result("ioctl TOLM_IOC_NETINFO lo", ioctl(ctl, TOLM_IOC_NETINFO, &request));
    result("ioctl of another type", ioctl(ctl, 0x80047400u, &request));
    result("ioctl TOLM_IOC_NETINFO, kernel address",
           ioctl(ctl, TOLM_IOC_NETINFO, (void *)0x80000000ul));

    memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, NULL);
    sigaction(SIGALRM, &action, NULL);
    kill(getpid(), SIGUSR1);
    printf("signal handler ran: %s\n", caught == SIGUSR1 ? "SIGUSR1" : "no");
    /* A blocking read on the empty channel, ended by the alarm's signal. */
    fcntl(fd, F_SETFL, 0);
    alarm(1);
    result("read, interrupted by SIGALRM", read(fd, buf, sizeof buf));
    close(fd);

    pid = fork();
    if (pid == 0)
        _exit(3);
    waitpid(pid, &status, 0);
    printf("fork and wait: exit %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    pid = fork();
    if (pid == 0) {
        for (;;)
            pause();
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    printf("fork and wait: signal %d\n", WIFSIGNALED(status) ? WTERMSIG(status) : -1);

    if (pipe(pipefd) == 0) {
        pid = fork();
        if (pid == 0) {
            close(pipefd[0]);
            dprintf(pipefd[1], "from the child");
            _exit(0);
        }
        close(pipefd[1]);
        n = read(pipefd[0], text, sizeof text - 1);
        text[n > 0 ? n : 0] = '\0';
        printf("pipe: \"%s\"\n", text);
        close(pipefd[0]);
        waitpid(pid, NULL, 0);
    }

    clock_gettime(CLOCK_MONOTONIC, &before);
    nanosleep(&nap, NULL);
    clock_gettime(CLOCK_MONOTONIC, &after);
    printf("clocks: monotonic %s, wall clock %s\n",
           after.tv_sec * 1000000000LL + after.tv_nsec >
                   before.tv_sec * 1000000000LL + before.tv_nsec + 40000000LL
               ? "moved on"
               : "stood still",
           time(NULL) > 0 ? "set" : "unset");
    close(ctl);
    printf("done\n");
    return 0;
}
