// Loaded into a host program (LD_PRELOAD) that the console runs as a board process: the C library's
// file calls on the board's paths, and on the descriptors opened there, go to the console, which
// makes them in the board process; every other call goes on to the C library.
//
// A descriptor the board opened is mirrored by a host descriptor of the same number that the
// library holds, so the host never hands that number out. It is open on /dev/null with O_PATH: a
// call this library does not carry reaches no host file there, and a read or write fails.

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>

#include <board_numbers/stat.h>

#include "board_call.h"
#include "host_numbers.h"
#include "socket_io.h"

namespace
{

using board_call::Reply;
using board_call::Request;

// Descriptors above this stay the host's.
constexpr int max_fds = 1024;

struct Connection {
    int socket = -1;
    pid_t pid = 0; // the process the console started: a child of it is no board process
    bool board_fd[max_fds] = {};
};
Connection connection;
pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

template <typename F>
F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int host_open(const char *path, int flags, mode_t mode)
{
    static auto real = next<int (*)(const char *, int, ...)>("open");
    return real(path, flags, mode);
}

int host_close(int fd)
{
    static auto real = next<int (*)(int)>("close");
    return real(fd);
}

// The board's directories; a path at or under one of them is the board's.
const char *const board_dirs[] = {"/dev", "/proc/driver", "/proc/board", "/proc/net"};

bool board_path(const char *path)
{
    if (connection.socket < 0 || !path)
        return false;
    for (const char *dir : board_dirs) {
        size_t n = strlen(dir);
        if (strncmp(path, dir, n) == 0 && (path[n] == '\0' || path[n] == '/'))
            return true;
    }
    return false;
}

bool board_fd(int fd)
{
    return fd >= 0 && fd < max_fds && connection.board_fd[fd];
}

bool send_all(const void *data, size_t len)
{
    return board_call::send_all(connection.socket, data, len) == len;
}

bool receive_all(void *data, size_t len)
{
    return board_call::receive_all(connection.socket, data, len) == len;
}

// One call on the board: the request and its bytes out, the reply back with at most reply_cap of
// its bytes into reply_data. The result is the board's; -EIO once the console is gone.
long exchange(Request rq, const void *data, void *reply_data = nullptr, size_t reply_cap = 0)
{
    const int eio = 5; // the same on the board and the host
    if (getpid() != connection.pid)
        return -eio;
    Reply rp;
    if (!send_all(&rq, sizeof rq) || !send_all(data, rq.len) || !receive_all(&rp, sizeof rp))
        return -eio;
    char *into = static_cast<char *>(reply_data);
    for (size_t got = 0; got < rp.len;) {
        char spill[256];
        size_t n = got < reply_cap ? reply_cap - got : sizeof spill;
        if (n > rp.len - got)
            n = rp.len - got;
        if (!receive_all(got < reply_cap ? into + got : spill, n))
            return -eio;
        got += n;
    }
    return rp.result;
}

// The result for the program: a board errno becomes the host's.
long result(long r)
{
    if (r < 0) {
        errno = host_numbers::host_errno(static_cast<int>(-r));
        return -1;
    }
    return r;
}

// A buffer of the program as an address only: its bytes are looked at through the kernel, since
// the program may have passed one it cannot use.
uintptr_t address(const void *p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// How many of the first len bytes at start the program may read (or also write), page by page: the
// board's buffer is mapped that far, so that its copy stops where the host's would fault.
uint32_t accessible(uintptr_t start, size_t len, bool write)
{
    if (start == 0)
        return 0;
    if (len > board_call::max_buffer)
        len = board_call::max_buffer;
    const size_t page = 4096;
    char scratch[4096];
    size_t done = 0;
    while (done < len) {
        size_t chunk = page - (start + done) % page;
        if (chunk > len - done)
            chunk = len - done;
        iovec local = {scratch, chunk};
        iovec remote = {reinterpret_cast<void *>(start + done), chunk};
        if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(chunk) ||
            (write && process_vm_writev(getpid(), &local, 1, &remote, 1, 0) !=
                          static_cast<ssize_t>(chunk))) {
            // Where the kernel forbids looking, the buffer is taken to be whole.
            if (errno != EFAULT)
                return static_cast<uint32_t>(len);
            break;
        }
        done += chunk;
    }
    return static_cast<uint32_t>(done);
}

int host_fcntl(int fd, int cmd, long arg)
{
    static auto real = next<int (*)(int, int, ...)>("fcntl");
    return real(fd, cmd, arg);
}

// A host descriptor held for a board one, the lowest free from start on: its number is the board
// descriptor's.
int reserve_fd(int start = 0)
{
    int fd = host_open("/dev/null", O_PATH | O_CLOEXEC, 0);
    if (fd >= 0 && fd < start) {
        int moved = host_fcntl(fd, F_DUPFD_CLOEXEC, start);
        host_close(fd);
        fd = moved;
    }
    if (fd >= max_fds) {
        host_close(fd);
        errno = EMFILE;
        return -1;
    }
    return fd;
}

// open, dup, F_DUPFD: the board's new descriptor takes the number of a reserved host one.
int new_board_fd(Request rq, const void *data, int start = 0)
{
    int fd = reserve_fd(start);
    if (fd < 0)
        return -1;
    rq.arg[board_call::number_arg] = static_cast<uint32_t>(fd);
    long r = exchange(rq, data);
    if (r < 0) {
        host_close(fd);
        return static_cast<int>(result(r));
    }
    connection.board_fd[fd] = true;
    return fd;
}

int board_open(const char *path, int flags, mode_t mode)
{
    Request rq = {};
    rq.op = board_call::op_open;
    rq.arg[0] = host_numbers::board_open_flags(flags);
    rq.arg[1] = mode;
    rq.len = static_cast<uint32_t>(strlen(path));
    pthread_mutex_lock(&lock);
    int fd = new_board_fd(rq, path);
    pthread_mutex_unlock(&lock);
    return fd;
}

// The mode argument of open and openat, there only when the flags create a file.
mode_t mode_of(int flags, va_list ap)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(ap, mode_t) : 0;
}

// read and write: the buffer is mapped on the board as far as the program may use it.
Request transfer(board_call::Op op, int fd, uint32_t count, uint32_t usable, bool null)
{
    Request rq = {};
    rq.op = op;
    rq.fd = fd;
    rq.arg[0] = count;
    rq.arg[1] = usable;
    rq.null = null;
    return rq;
}

uint32_t count_of(size_t count)
{
    return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
}

ssize_t board_read(int fd, void *buf, size_t count)
{
    Request rq = transfer(board_call::op_read, fd, count_of(count),
                          accessible(address(buf), count, true), buf == nullptr);
    pthread_mutex_lock(&lock);
    long r = exchange(rq, nullptr, buf, rq.arg[1]);
    pthread_mutex_unlock(&lock);
    return result(r);
}

ssize_t board_write(int fd, const void *buf, size_t count)
{
    Request rq = transfer(board_call::op_write, fd, count_of(count),
                          accessible(address(buf), count, false), buf == nullptr);
    rq.len = rq.arg[1];
    pthread_mutex_lock(&lock);
    long r = exchange(rq, buf);
    pthread_mutex_unlock(&lock);
    return result(r);
}

int board_poll(pollfd *fds, nfds_t nfds, int timeout)
{
    if (nfds > max_fds || accessible(address(fds), nfds * sizeof *fds, true) < nfds * sizeof *fds) {
        errno = nfds > max_fds ? EINVAL : EFAULT;
        return -1;
    }
    board_call::PollEntry entries[max_fds];
    for (nfds_t i = 0; i < nfds; i++)
        entries[i] = {fds[i].fd,
                      static_cast<int16_t>(host_numbers::board_poll_events(fds[i].events)), 0};
    Request rq = {};
    rq.op = board_call::op_poll;
    rq.arg[0] = static_cast<uint32_t>(nfds);
    rq.arg[1] = static_cast<uint32_t>(timeout);
    rq.len = static_cast<uint32_t>(nfds * sizeof entries[0]);
    pthread_mutex_lock(&lock);
    long r = exchange(rq, entries, entries, rq.len);
    pthread_mutex_unlock(&lock);
    if (r >= 0)
        for (nfds_t i = 0; i < nfds; i++)
            fds[i].revents =
                host_numbers::host_poll_events(static_cast<uint16_t>(entries[i].revents));
    return static_cast<int>(result(r));
}

// The board's struct stat64 as the host's record; its device numbers in the host's encoding.
template <typename Stat>
void host_stat(const board_numbers::Stat64 &b, Stat *st)
{
    memset(st, 0, sizeof *st);
    st->st_dev = makedev(board_numbers::dev_major(b.dev), board_numbers::dev_minor(b.dev));
    st->st_ino = b.ino;
    st->st_mode = b.mode;
    st->st_nlink = b.nlink;
    st->st_uid = b.uid;
    st->st_gid = b.gid;
    st->st_rdev = makedev(board_numbers::dev_major(b.rdev), board_numbers::dev_minor(b.rdev));
    st->st_size = b.size;
    st->st_blksize = b.blksize;
    st->st_blocks = b.blocks;
    st->st_atim.tv_sec = b.atime;
    st->st_atim.tv_nsec = b.atime_nsec;
    st->st_mtim.tv_sec = b.mtime;
    st->st_mtim.tv_nsec = b.mtime_nsec;
    st->st_ctim.tv_sec = b.ctime;
    st->st_ctim.tv_nsec = b.ctime_nsec;
}

// fstat and stat on the board. The board fills its record, which the program's buffer holds in
// the host's form: a buffer the program may not fill whole is no buffer to the board (EFAULT).
template <typename Stat>
int board_stat(int fd, const char *path, Stat *st)
{
    Request rq = {};
    rq.op = path ? board_call::op_stat : board_call::op_fstat;
    rq.fd = fd;
    rq.null = st == nullptr;
    rq.arg[0] =
        accessible(address(st), sizeof *st, true) == sizeof *st ? sizeof(board_numbers::Stat64) : 0;
    rq.len = path ? static_cast<uint32_t>(strlen(path)) : 0;
    board_numbers::Stat64 record;
    pthread_mutex_lock(&lock);
    long r = exchange(rq, path, &record, sizeof record);
    pthread_mutex_unlock(&lock);
    if (r == 0)
        host_stat(record, st);
    return static_cast<int>(result(r));
}

int board_fcntl(int fd, int cmd, long arg)
{
    Request rq = {};
    rq.op = board_call::op_fcntl;
    rq.fd = fd;
    if (!host_numbers::board_fcntl(cmd, &rq.arg[0])) {
        errno = EINVAL;
        return -1;
    }
    const bool dupfd = cmd == F_DUPFD || cmd == F_DUPFD_CLOEXEC;
    if (dupfd && (arg < 0 || arg >= max_fds)) {
        errno = EINVAL;
        return -1;
    }
    rq.arg[1] = cmd == F_SETFL ? host_numbers::board_open_flags(static_cast<int>(arg))
                               : static_cast<uint32_t>(arg);
    pthread_mutex_lock(&lock);
    long r =
        dupfd ? new_board_fd(rq, nullptr, static_cast<int>(arg)) : result(exchange(rq, nullptr));
    pthread_mutex_unlock(&lock);
    if (r >= 0 && cmd == F_GETFL)
        r = host_numbers::host_open_flags(static_cast<uint32_t>(r));
    return static_cast<int>(r);
}

// fopen's mode as open's flags; -1 for a mode fopen refuses.
int stream_flags(const char *mode)
{
    int flags;
    switch (mode[0]) {
    case 'r':
        flags = O_RDONLY;
        break;
    case 'w':
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = O_WRONLY | O_CREAT | O_APPEND;
        break;
    default:
        return -1;
    }
    for (const char *m = mode + 1; *m; m++) {
        if (*m == '+')
            flags = (flags & ~O_ACCMODE) | O_RDWR;
        else if (*m == 'x')
            flags |= O_EXCL;
        else if (*m == 'e')
            flags |= O_CLOEXEC;
    }
    return flags;
}

// A stream on a board descriptor: the C library's own streams make their calls inside it, where
// this library cannot see them, so the stream's calls are made here.
ssize_t stream_read(void *cookie, char *buf, size_t n)
{
    return read(static_cast<int>(reinterpret_cast<intptr_t>(cookie)), buf, n);
}

ssize_t stream_write(void *cookie, const char *buf, size_t n)
{
    ssize_t r = write(static_cast<int>(reinterpret_cast<intptr_t>(cookie)), buf, n);
    return r < 0 ? 0 : r;
}

int stream_seek(void *cookie, off64_t *offset, int whence)
{
    off_t r = lseek(static_cast<int>(reinterpret_cast<intptr_t>(cookie)), *offset, whence);
    if (r < 0)
        return -1;
    *offset = r;
    return 0;
}

int stream_close(void *cookie)
{
    return close(static_cast<int>(reinterpret_cast<intptr_t>(cookie)));
}

FILE *board_stream(int fd, const char *mode)
{
    const cookie_io_functions_t io = {stream_read, stream_write, stream_seek, stream_close};
    return fopencookie(reinterpret_cast<void *>(static_cast<intptr_t>(fd)), mode, io);
}

FILE *board_fopen(const char *path, const char *mode)
{
    int flags = stream_flags(mode);
    if (flags < 0) {
        errno = EINVAL;
        return nullptr;
    }
    int fd = open(path, flags, 0666);
    if (fd < 0)
        return nullptr;
    FILE *f = board_stream(fd, mode);
    if (!f)
        close(fd);
    return f;
}
} // namespace

// The library is connected when the console started the program: line-buffered output then, so
// that what the program prints shows before the board calls that follow it.
__attribute__((constructor)) static void connect_to_board()
{
    const char *fd = getenv(board_call::socket_variable);
    if (!fd)
        return;
    char *end;
    long n = strtol(fd, &end, 10);
    if (*end != '\0' || n < 0 || n >= max_fds)
        return;
    connection.socket = static_cast<int>(n);
    connection.pid = getpid();
    fcntl(connection.socket, F_SETFD, FD_CLOEXEC);
    unsetenv(board_call::socket_variable);
    setvbuf(stdout, nullptr, _IOLBF, 0);
}

extern "C" {

int open(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_of(flags, ap);
    va_end(ap);
    return board_path(path) ? board_open(path, flags, mode) : host_open(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_of(flags, ap);
    va_end(ap);
    return board_path(path) ? board_open(path, flags, mode)
                            : host_open(path, flags | O_LARGEFILE, mode);
}

int openat(int dirfd, const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_of(flags, ap);
    va_end(ap);
    if (board_path(path))
        return board_open(path, flags, mode);
    static auto real = next<int (*)(int, const char *, int, ...)>("openat");
    return real(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_of(flags, ap);
    va_end(ap);
    return openat(dirfd, path, flags | O_LARGEFILE, mode);
}

// What _FORTIFY_SOURCE builds call for open and openat without a mode.
int __open_2(const char *path, int flags)
{
    return open(path, flags);
}
int __open64_2(const char *path, int flags)
{
    return open64(path, flags);
}
int __openat_2(int dirfd, const char *path, int flags)
{
    return openat(dirfd, path, flags);
}
int __openat64_2(int dirfd, const char *path, int flags)
{
    return openat64(dirfd, path, flags);
}

int close(int fd)
{
    pthread_mutex_lock(&lock);
    if (!board_fd(fd)) {
        pthread_mutex_unlock(&lock);
        // The socket to the console is no descriptor of the program's.
        if (fd == connection.socket && fd >= 0) {
            errno = EBADF;
            return -1;
        }
        return host_close(fd);
    }
    Request rq = {};
    rq.op = board_call::op_close;
    rq.fd = fd;
    long r = exchange(rq, nullptr);
    // The board's descriptor is gone whatever the result, as a close's always is.
    connection.board_fd[fd] = false;
    host_close(fd);
    pthread_mutex_unlock(&lock);
    return static_cast<int>(result(r));
}

ssize_t read(int fd, void *buf, size_t count)
{
    if (board_fd(fd))
        return board_read(fd, buf, count);
    static auto real = next<ssize_t (*)(int, void *, size_t)>("read");
    return real(fd, buf, count);
}

ssize_t __read_chk(int fd, void *buf, size_t count, size_t buflen)
{
    if (count > buflen) {
        static auto fail = next<void (*)()>("__chk_fail");
        fail();
    }
    return read(fd, buf, count);
}

ssize_t write(int fd, const void *buf, size_t count)
{
    if (board_fd(fd))
        return board_write(fd, buf, count);
    static auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    return real(fd, buf, count);
}

off_t lseek(int fd, off_t offset, int whence)
{
    if (!board_fd(fd)) {
        static auto real = next<off_t (*)(int, off_t, int)>("lseek");
        return real(fd, offset, whence);
    }
    // The board's offsets are 32 bits.
    if (offset < INT32_MIN || offset > INT32_MAX) {
        errno = EINVAL;
        return -1;
    }
    Request rq = {};
    rq.op = board_call::op_lseek;
    rq.fd = fd;
    rq.arg[0] = static_cast<uint32_t>(offset);
    rq.arg[1] = static_cast<uint32_t>(whence);
    pthread_mutex_lock(&lock);
    long r = exchange(rq, nullptr);
    pthread_mutex_unlock(&lock);
    return result(r);
}

off64_t lseek64(int fd, off64_t offset, int whence)
{
    return lseek(fd, offset, whence);
}

int poll(struct pollfd *fds, nfds_t nfds, int timeout)
{
    static auto real = next<int (*)(pollfd *, nfds_t, int)>("poll");
    nfds_t on_board = 0;
    for (nfds_t i = 0; fds && i < nfds && i < max_fds; i++)
        on_board += board_fd(fds[i].fd);
    if (on_board == 0)
        return real(fds, nfds, timeout);
    if (on_board == nfds || nfds > max_fds)
        return board_poll(fds, nfds, timeout);
    // Host and board descriptors together: each side is asked in turn, the board waiting only
    // when the host's had nothing (what the host's get while the board waits is seen only then).
    pollfd host[max_fds], board[max_fds];
    nfds_t nh = 0, nb = 0;
    for (nfds_t i = 0; i < nfds; i++)
        (board_fd(fds[i].fd) ? board[nb++] : host[nh++]) = fds[i];
    int ready = real(host, nh, 0);
    if (ready < 0)
        return -1;
    int on = board_poll(board, nb, ready > 0 ? 0 : timeout);
    if (on < 0)
        return -1;
    if (ready == 0 && on > 0 && (ready = real(host, nh, 0)) < 0)
        return -1;
    nh = nb = 0;
    for (nfds_t i = 0; i < nfds; i++)
        fds[i].revents = (board_fd(fds[i].fd) ? board[nb++] : host[nh++]).revents;
    return ready + on;
}

int __poll_chk(struct pollfd *fds, nfds_t nfds, int timeout, size_t fdslen)
{
    if (fdslen / sizeof *fds < nfds) {
        static auto fail = next<void (*)()>("__chk_fail");
        fail();
    }
    return poll(fds, nfds, timeout);
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    if (!board_fd(fd)) {
        static auto real = next<int (*)(int, unsigned long, ...)>("ioctl");
        return real(fd, request, arg);
    }
    using host_numbers::IoctlArgument;
    host_numbers::IoctlCommand c = host_numbers::board_ioctl(request);
    Request rq = {};
    rq.op = board_call::op_ioctl;
    rq.fd = fd;
    rq.arg[0] = c.cmd;
    if (c.argument == IoctlArgument::value) {
        rq.arg[1] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(arg));
        pthread_mutex_lock(&lock);
        long r = exchange(rq, nullptr);
        pthread_mutex_unlock(&lock);
        return static_cast<int>(result(r));
    }
    const bool fills = c.argument != IoctlArgument::in;
    rq.arg[2] = c.size;
    rq.arg[3] = accessible(address(arg), c.size, fills);
    rq.null = arg == nullptr;
    rq.len = rq.arg[3];
    pthread_mutex_lock(&lock);
    long r = exchange(rq, arg, fills ? arg : nullptr, fills ? rq.arg[3] : 0);
    pthread_mutex_unlock(&lock);
    return static_cast<int>(result(r));
}

int dup(int fd)
{
    if (!board_fd(fd)) {
        static auto real = next<int (*)(int)>("dup");
        return real(fd);
    }
    Request rq = {};
    rq.op = board_call::op_dup;
    rq.fd = fd;
    pthread_mutex_lock(&lock);
    int copy = new_board_fd(rq, nullptr);
    pthread_mutex_unlock(&lock);
    return copy;
}

// newfd becomes the board's or the host's as oldfd is: what it was on the other side is closed.
int dup2(int oldfd, int newfd)
{
    static auto real = next<int (*)(int, int)>("dup2");
    pthread_mutex_lock(&lock);
    int r;
    if (newfd == connection.socket && connection.socket >= 0) {
        errno = EBADF;
        r = -1;
    } else if (board_fd(oldfd)) {
        if (newfd < 0 || newfd >= max_fds) {
            errno = EBADF;
            r = -1;
        } else {
            Request rq = {};
            rq.op = board_call::op_dup2;
            rq.fd = oldfd;
            rq.arg[0] = static_cast<uint32_t>(newfd);
            r = static_cast<int>(result(exchange(rq, nullptr)));
            if (r >= 0 && !board_fd(newfd)) {
                // The host's file there is closed, and the number held for the board's.
                int held = reserve_fd();
                if (held >= 0 && held != newfd) {
                    real(held, newfd);
                    host_close(held);
                }
                connection.board_fd[newfd] = true;
            }
        }
    } else {
        if (board_fd(newfd)) {
            Request rq = {};
            rq.op = board_call::op_close;
            rq.fd = newfd;
            exchange(rq, nullptr);
            connection.board_fd[newfd] = false;
        }
        r = real(oldfd, newfd);
    }
    pthread_mutex_unlock(&lock);
    return r;
}

int fcntl(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    long arg = va_arg(ap, long);
    va_end(ap);
    if (board_fd(fd))
        return board_fcntl(fd, cmd, arg);
    return host_fcntl(fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    long arg = va_arg(ap, long);
    va_end(ap);
    if (board_fd(fd))
        return board_fcntl(fd, cmd, arg);
    static auto real = next<int (*)(int, int, ...)>("fcntl64");
    return real(fd, cmd, arg);
}

int fstat(int fd, struct stat *st)
{
    if (board_fd(fd))
        return board_stat(fd, nullptr, st);
    static auto real = next<int (*)(int, struct stat *)>("fstat");
    return real(fd, st);
}

int fstat64(int fd, struct stat64 *st)
{
    if (board_fd(fd))
        return board_stat(fd, nullptr, st);
    static auto real = next<int (*)(int, struct stat64 *)>("fstat64");
    return real(fd, st);
}

// The board's tree has no symbolic links: lstat is stat there.
int stat(const char *path, struct stat *st)
{
    if (board_path(path))
        return board_stat(-1, path, st);
    static auto real = next<int (*)(const char *, struct stat *)>("stat");
    return real(path, st);
}

int stat64(const char *path, struct stat64 *st)
{
    if (board_path(path))
        return board_stat(-1, path, st);
    static auto real = next<int (*)(const char *, struct stat64 *)>("stat64");
    return real(path, st);
}

int lstat(const char *path, struct stat *st)
{
    if (board_path(path))
        return board_stat(-1, path, st);
    static auto real = next<int (*)(const char *, struct stat *)>("lstat");
    return real(path, st);
}

int lstat64(const char *path, struct stat64 *st)
{
    if (board_path(path))
        return board_stat(-1, path, st);
    static auto real = next<int (*)(const char *, struct stat64 *)>("lstat64");
    return real(path, st);
}

FILE *fopen(const char *path, const char *mode)
{
    if (board_path(path))
        return board_fopen(path, mode);
    static auto real = next<FILE *(*)(const char *, const char *)>("fopen");
    return real(path, mode);
}

FILE *fopen64(const char *path, const char *mode)
{
    if (board_path(path))
        return board_fopen(path, mode);
    static auto real = next<FILE *(*)(const char *, const char *)>("fopen64");
    return real(path, mode);
}

FILE *fdopen(int fd, const char *mode)
{
    if (board_fd(fd))
        return board_stream(fd, mode);
    static auto real = next<FILE *(*)(int, const char *)>("fdopen");
    return real(fd, mode);
}

} // extern "C"
