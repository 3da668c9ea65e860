/*
 * /init of a board run (tools/board-run.sh): makes the console and /proc, loads the board's
 * modules, makes tolm's nodes, runs one program with a time limit, prints its status and the
 * kernel's log between marker lines that the host reads, and powers the board off.
 *
 * The run is described by files of the initramfs: /board-run/command (the program's path and its
 * arguments, each ended by a zero byte), /board-run/timeout (seconds, 0 for none) and
 * /board-run/modules (the modules to load in order, one a line: its path, then its parameters).
 */

#define _GNU_SOURCE

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/klog.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tolm_ioctl.h"

#define MARK "@@@ board-run: "

/* The kernel log's actions of syslog(2). */
#define LOG_READ_ALL      3
#define LOG_CLEAR         5
#define LOG_CONSOLE_LEVEL 8
#define LOG_SIZE_BUFFER   10

static void note(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static void note(const char *fmt, ...)
{
    va_list args;

    fputs("board-run: ", stdout);
    va_start(args, fmt);
    vprintf(fmt, args);
    va_end(args);
    putchar('\n');
    fflush(stdout);
}

static void power_off(void)
{
    fflush(NULL);
    sync();
    reboot(RB_POWER_OFF);
    for (;;)
        pause();
}

/* The whole file, zero-terminated; NULL when it cannot be read. */
static char *slurp(const char *path, size_t *size)
{
    char *data = NULL;
    size_t len = 0, room = 0;
    int fd = open(path, O_RDONLY);

    if (fd < 0)
        return NULL;
    for (;;) {
        ssize_t n;

        if (len + 4096 + 1 > room) {
            char *more = realloc(data, room = len + 65536);
            if (!more)
                break;
            data = more;
        }
        n = read(fd, data + len, room - len - 1);
        if (n <= 0)
            break;
        len += (size_t)n;
    }
    close(fd);
    if (data)
        data[len] = '\0';
    if (size)
        *size = len;
    return data;
}

/* The console on 0, 1 and 2: the initramfs has no device nodes of its own. */
static void setup_console(void)
{
    int fd;

    mkdir("/dev", 0755);
    mknod("/dev/console", S_IFCHR | 0600, makedev(5, 1));
    mknod("/dev/null", S_IFCHR | 0666, makedev(1, 3));
    fd = open("/dev/console", O_RDWR);
    if (fd >= 0) {
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        if (fd > 2)
            close(fd);
    }
    setvbuf(stdout, NULL, _IOLBF, 0);
}

static int load_modules(void)
{
    char *list = slurp("/board-run/modules", NULL), *line, *next;
    int failed = 0;

    for (line = list; line && *line; line = next) {
        char *image, *params;
        size_t size;

        next = strchr(line, '\n');
        if (next)
            *next++ = '\0';
        else
            next = line + strlen(line);
        if (!*line)
            continue;
        params = strchr(line, ' ');
        if (params)
            *params++ = '\0';
        image = slurp(line, &size);
        if (!image) {
            note("can't read '%s': %s", line, strerror(errno));
            failed = 1;
            continue;
        }
        if (syscall(SYS_init_module, image, (unsigned long)size, params ? params : "") != 0) {
            note("can't insert '%s': %s", line, strerror(errno));
            failed = 1;
        }
        free(image);
    }
    free(list);
    return failed ? -1 : 0;
}

/* /dev/tolm0 to 2 under the major tolm published. */
static void make_nodes(void)
{
    char *text = slurp(TOLM_MAJOR_PROC, NULL), path[32];
    int major = text ? atoi(text) : 0, minor;

    free(text);
    if (major <= 0) {
        note("no major in %s: tolm's nodes are not made", TOLM_MAJOR_PROC);
        return;
    }
    for (minor = 0; minor < TOLM_MINOR_COUNT; minor++) {
        snprintf(path, sizeof path, "/dev/tolm%d", minor);
        if (mknod(path, S_IFCHR | 0666, makedev(major, minor)) != 0)
            note("can't make %s: %s", path, strerror(errno));
    }
}

static volatile sig_atomic_t timed_out;

static void on_alarm(int sig)
{
    (void)sig;
    timed_out = 1;
}

/* The program's status as a shell gives it: its exit code, or 128 and the signal that ended it. */
static int run(char **argv, unsigned int timeout)
{
    struct sigaction action;
    int status;
    pid_t pid, w;

    memset(&action, 0, sizeof action);
    action.sa_handler = on_alarm;
    sigaction(SIGALRM, &action, NULL);

    printf(MARK "begin\n");
    fflush(stdout);
    pid = fork();
    if (pid < 0) {
        note("can't fork: %s", strerror(errno));
        return 1;
    }
    if (pid == 0) {
        setpgid(0, 0);
        execv(argv[0], argv);
        fprintf(stderr, "board-run: can't run '%s': %s\n", argv[0], strerror(errno));
        _exit(127);
    }
    setpgid(pid, pid);
    if (timeout)
        alarm(timeout);
    for (;;) {
        w = waitpid(pid, &status, 0);
        if (w == pid)
            break;
        if (w < 0 && errno == EINTR && timed_out) {
            timed_out = 0;
            note("%s did not end within %u s: stopped", argv[0], timeout);
            kill(-pid, SIGTERM);
            sleep(1);
            kill(-pid, SIGKILL);
        }
    }
    alarm(0);
    /* What the program left running in the background goes with it. */
    kill(-pid, SIGKILL);
    while (waitpid(-1, NULL, WNOHANG) > 0)
        ;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

static void print_log(void)
{
    int size = klogctl(LOG_SIZE_BUFFER, NULL, 0), n;
    char *log;

    printf(MARK "log\n");
    if (size > 0 && (log = malloc((size_t)size)) != NULL) {
        n = klogctl(LOG_READ_ALL, log, size);
        if (n > 0) {
            fwrite(log, 1, (size_t)n, stdout);
            if (log[n - 1] != '\n')
                putchar('\n');
        }
        free(log);
    }
    fflush(stdout);
}

int main(void)
{
    char *command, *timeout_text, **argv;
    size_t size, i, argc = 0;
    unsigned int timeout;
    int status;

    setup_console();
    mkdir("/proc", 0555);
    if (mount("proc", "/proc", "proc", 0, NULL) != 0)
        note("can't mount /proc: %s", strerror(errno));
    /* Kernel messages wait for the log section instead of mixing into the program's output. */
    klogctl(LOG_CONSOLE_LEVEL, NULL, 1);
    klogctl(LOG_CLEAR, NULL, 0);

    command = slurp("/board-run/command", &size);
    timeout_text = slurp("/board-run/timeout", NULL);
    timeout = timeout_text ? (unsigned int)strtoul(timeout_text, NULL, 10) : 0;
    if (!command || !size) {
        note("no program to run");
        power_off();
    }
    for (i = 0; i < size; i++)
        argc += command[i] == '\0';
    argv = calloc(argc + 1, sizeof *argv);
    for (i = 0, argc = 0; argv && i < size; i += strlen(command + i) + 1)
        argv[argc++] = command + i;
    if (!argv) {
        note("out of memory");
        power_off();
    }

    if (load_modules() < 0) {
        note("a module did not load: %s is not run", argv[0]);
        status = 1;
    } else {
        make_nodes();
        status = run(argv, timeout);
    }
    printf(MARK "end %d\n", status);
    print_log();
    printf(MARK "off\n");
    power_off();
    return 0;
}
