#include "agent_link.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "protocol.h"

namespace tolmsh::real
{

using Clock = std::chrono::steady_clock;

std::string request_name(uint32_t type)
{
    static const char *const names[] = {
        nullptr,    "hello", "spawn",   "call",   "sigaction", "kill",   "settle",   "peek",
        "poke",     "stat",  "readdir", "files",  "read",      "insmod", "rmmod",    "syslog",
        "poweroff", "end",   "exec",    "output", "zero",      "batch",  "call now",
    };
    if (type < sizeof names / sizeof names[0] && names[type])
        return names[type];
    return "of type " + std::to_string(type);
}

Message &Message::word(uint32_t w)
{
    uint8_t b[4];
    agent_put32(b, w);
    data_.append(reinterpret_cast<const char *>(b), 4);
    return *this;
}

Message &Message::bytes(const std::string &b)
{
    data_.append(b);
    return *this;
}

Message &Message::string(const std::string &s)
{
    data_.append(s);
    data_.push_back('\0');
    return *this;
}

uint32_t Reader::word()
{
    if (left() < 4)
        throw BoardError("the board agent's reply is shorter than its record");
    at_ += 4;
    return agent_get32(reinterpret_cast<const uint8_t *>(data_.data()) + at_ - 4);
}

std::string Reader::bytes(size_t n)
{
    if (left() < n)
        throw BoardError("the board agent's reply is shorter than its record");
    at_ += n;
    return data_.substr(at_ - n, n);
}

AgentLink::~AgentLink()
{
    close(fd_);
}

uint32_t AgentLink::send(uint32_t type, const Message &m)
{
    const std::string &payload = m.data();
    if (payload.size() > AGENT_MAX_PAYLOAD)
        throw BoardError("a request to the board agent is too long");
    uint32_t seq = ++seq_;
    uint8_t wire[sizeof(agent_header)];
    agent_seal(wire, type, seq, payload.data(), static_cast<uint32_t>(payload.size()));
    std::string frame(reinterpret_cast<const char *>(wire), sizeof wire);
    frame += payload;
    for (size_t at = 0; at < frame.size();) {
        // A board that went away is an error of this request, not a SIGPIPE of the console.
        ssize_t n = ::send(fd_, frame.data() + at, frame.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw BoardError(std::string("the line to the board agent is gone: ") +
                             std::strerror(errno));
        at += static_cast<size_t>(n);
    }
    return seq;
}

bool AgentLink::fill(Clock::time_point deadline)
{
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        char buf[4096];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw BoardError("the board closed its line to the host");
        in_.append(buf, static_cast<size_t>(n));
        return true;
    }
}

bool AgentLink::receive(uint32_t seq, uint32_t type, Clock::time_point deadline,
                        std::string &payload)
{
    const size_t header_size = sizeof(agent_header);
    for (;;) {
        while (in_.size() < header_size)
            if (!fill(deadline))
                return false;
        agent_header h;
        if (!agent_open_header(reinterpret_cast<const uint8_t *>(in_.data()), &h)) {
            // Not a frame's start: look for the magic one byte further on.
            in_.erase(0, 1);
            continue;
        }
        while (in_.size() < header_size + h.length)
            if (!fill(deadline))
                return false;
        std::string body = in_.substr(header_size, h.length);
        if (!agent_verify(&h, body.data())) {
            in_.erase(0, 1);
            continue;
        }
        in_.erase(0, header_size + h.length);
        if (h.seq != seq)
            continue; // a late reply to a request given up on
        if (h.version != AGENT_VERSION)
            throw BoardError("the board agent speaks version " + std::to_string(h.version) +
                             " of its protocol, the console " + std::to_string(AGENT_VERSION));
        if (h.type == AGENT_ERROR)
            throw BoardError("the board agent refused the request " + request_name(type));
        if (h.type != (type | AGENT_REPLY))
            throw BoardError("the board agent answered the request " + request_name(type) +
                             " with a reply of type " + std::to_string(h.type));
        payload = std::move(body);
        return true;
    }
}

Reader AgentLink::request(uint32_t type, const Message &m, std::chrono::milliseconds timeout)
{
    uint32_t seq = send(type, m);
    std::string payload;
    if (!receive(seq, type, Clock::now() + timeout, payload))
        throw BoardError("the board did not answer the request " + request_name(type) + " within " +
                         std::to_string(timeout.count() / 1000) + " s");
    return Reader(std::move(payload));
}

} // namespace tolmsh::real
