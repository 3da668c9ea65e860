/*
 * file_status: what a program learns of tolm's message node and does with its descriptor: fstat
 * and stat of /dev/tolm0 (a character device of the major in /proc/driver/tolm), O_NONBLOCK set
 * with fcntl making an empty channel's read fail with EAGAIN, the close-on-exec flag, and copies
 * of the descriptor made with F_DUPFD and dup2.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

static int tolm_major(void)
{
    FILE *f = fopen("/proc/driver/tolm", "r");
    int major = -1;

    if (f) {
        if (fscanf(f, "%d", &major) != 1)
            major = -1;
        fclose(f);
    }
    return major;
}

static void show_node(const char *how, const struct stat *st, int major)
{
    printf("%s: %s, major %u (%s), minor %u\n", how,
           S_ISCHR(st->st_mode) ? "character device" : "not a character device", major(st->st_rdev),
           (int)major(st->st_rdev) == major ? "tolm's" : "not tolm's", minor(st->st_rdev));
}

int main(void)
{
    const int major = tolm_major();
    struct stat st, by_path;
    char byte;
    int fd = open("/dev/tolm0", O_RDONLY), flags;

    if (fd < 0) {
        perror("file_status: /dev/tolm0");
        return 1;
    }
    if (fstat(fd, &st) != 0 || stat("/dev/tolm0", &by_path) != 0) {
        perror("file_status: stat");
        return 1;
    }
    show_node("fstat", &st, major);
    printf("stat: %s\n", by_path.st_ino == st.st_ino ? "the same node" : "another node");

    flags = fcntl(fd, F_GETFL);
    printf("O_NONBLOCK: %s\n", flags & O_NONBLOCK ? "on" : "off");
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    printf("O_NONBLOCK: %s\n", fcntl(fd, F_GETFL) & O_NONBLOCK ? "on" : "off");
    if (read(fd, &byte, 1) < 0)
        printf("read: %s\n", errno == EAGAIN ? "EAGAIN" : strerror(errno));

    printf("FD_CLOEXEC: %d", fcntl(fd, F_GETFD) & FD_CLOEXEC);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    printf(", then %d\n", fcntl(fd, F_GETFD) & FD_CLOEXEC);

    printf("F_DUPFD 10: %d\n", fcntl(fd, F_DUPFD, 10));
    printf("dup2 7: %d\n", dup2(fd, 7));
    if (fstat(7, &st) == 0)
        show_node("fstat 7", &st, major);
    close(10);
    close(7);
    close(fd);
    if (fstat(fd, &st) < 0)
        printf("fstat after close: %s\n", errno == EBADF ? "EBADF" : strerror(errno));
    return 0;
}
