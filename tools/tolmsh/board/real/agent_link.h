#pragma once

// The host's end of the board agent's line (protocol.h): one request at a time, each answered
// by a reply with its sequence number. Frames that fail their checks, and replies to requests
// given up on, are skipped.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"

namespace tolmsh::real
{

// The real board failed: it does not answer, does not boot, or answered what it must not.
using tolmsh::BoardError;

// A request's words and then its variable part; a reply read the same way.
class Message
{
  public:
    Message &word(uint32_t w);
    Message &bytes(const std::string &b);
    Message &string(const std::string &s); // with its NUL
    const std::string &data() const { return data_; }

  private:
    std::string data_;
};

class Reader
{
  public:
    explicit Reader(std::string data) : data_(std::move(data)) {}
    uint32_t word();
    int32_t result() { return static_cast<int32_t>(word()); }
    std::string bytes(size_t n);
    size_t left() const { return data_.size() - at_; }

  private:
    std::string data_;
    size_t at_ = 0;
};

// A request by what it asks, for the errors that name it.
std::string request_name(uint32_t type);

class AgentLink
{
  public:
    explicit AgentLink(int fd) : fd_(fd) {}
    ~AgentLink();
    AgentLink(const AgentLink &) = delete;
    AgentLink &operator=(const AgentLink &) = delete;

    // Sends the request and waits for its reply; BoardError when none comes in time, or the
    // agent refused the request.
    Reader request(uint32_t type, const Message &m, std::chrono::milliseconds timeout);
    // Sends the request without waiting; its reply, if any, is skipped later.
    uint32_t send(uint32_t type, const Message &m);
    // The reply to request seq, or false once the time is up.
    bool receive(uint32_t seq, uint32_t type, std::chrono::steady_clock::time_point deadline,
                 std::string &payload);

  private:
    bool fill(std::chrono::steady_clock::time_point deadline);
    int fd_;
    uint32_t seq_ = 0;
    std::string in_;
};

} // namespace tolmsh::real
