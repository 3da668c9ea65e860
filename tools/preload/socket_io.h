#ifndef TOLM_PRELOAD_SOCKET_IO_H
#define TOLM_PRELOAD_SOCKET_IO_H

// Whole transfers on the socket between a host program's preload library and the console: both
// ends move every byte of a request or a reply, again after a signal interrupted the call.

#include <cerrno>
#include <cstddef>
#include <sys/socket.h>
#include <sys/types.h>

namespace board_call
{

// step(done) moves the bytes from offset done on; the bytes moved, fewer than len when the stream
// ended or the other end is gone.
template <typename Step>
std::size_t transfer_all(std::size_t len, Step step)
{
    std::size_t done = 0;
    while (done < len) {
        ssize_t n = step(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// A peer that is gone makes a send fail, not raise SIGPIPE.
inline std::size_t send_all(int socket, const void *data, std::size_t len)
{
    const char *p = static_cast<const char *>(data);
    return transfer_all(
        len, [&](std::size_t done) { return send(socket, p + done, len - done, MSG_NOSIGNAL); });
}

inline std::size_t receive_all(int socket, void *data, std::size_t len)
{
    char *p = static_cast<char *>(data);
    return transfer_all(len,
                        [&](std::size_t done) { return recv(socket, p + done, len - done, 0); });
}

} // namespace board_call

#endif
