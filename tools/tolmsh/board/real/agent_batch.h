#pragma once

// The agent's requests as the host builds them, and the records their replies carry. A batch
// holds requests in order, each with where its reply goes; AgentClient::run sends them in as
// few frames as they fit (one AGENT_BATCH frame, or the request itself when it is alone) and
// fills each reply in once it is in.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "agent_link.h"

namespace tolmsh::real
{

// One system call as a process makes it: its o32 number, its arguments, and the range of its
// memory protected while it runs (read-only and short buffers).
struct CallRequest {
    int pid;
    uint32_t nr;
    std::array<uint32_t, 7> args{};
    uint32_t protect_address = 0;
    uint32_t protect_length = 0;
    uint32_t protect_prot = 0;
};

struct BoardEvent {
    enum Kind : uint32_t { Returned = 1, Caught = 2, Exited = 3 };
    int pid;
    Kind kind;
    int32_t value; // the call's result, the signal caught, the wait status
};

struct PendingCall {
    int pid;
    bool blocked; // asleep in the kernel: only a later step can wake it
    char state;   // the task's state letter
};

struct Settled {
    std::vector<BoardEvent> events;
    std::vector<PendingCall> pending;
};

struct FileStat {
    uint32_t dev, ino, mode, nlink, uid, gid, rdev, size, blksize, blocks, atime, mtime, ctime;
};

struct DirEntry {
    uint32_t ino;
    unsigned type;
    std::string name;
};

struct OpenFile {
    int fd;
    uint32_t flags;
    uint32_t position;
    std::string target;
};

// What a program wrote, as one piece.
struct ProgramOutput {
    int pid;
    std::string text;
};

enum class AgentDisposition : uint32_t { Default = 0, Ignore = 1, Catch = 2 };

// Each request's result is the board's (>= 0, or minus the board's error number); what came
// with it goes where the request was told. Those places must outlive the run.
class AgentBatch
{
  public:
    AgentBatch &spawn(const std::string &name, int parent, int32_t &pid, uint32_t &slot);
    AgentBatch &call(const CallRequest &c, int32_t &result);
    // A call that does not block, its result when it has returned.
    AgentBatch &call_now(const CallRequest &c, std::function<void(int32_t)> then);
    AgentBatch &settle(Settled &settled);
    AgentBatch &sigaction(int pid, int sig, AgentDisposition d, uint32_t sa_flags, int32_t &result);
    AgentBatch &kill(int pid, int sig, int32_t &result);
    AgentBatch &end(int pid, int32_t &status);
    AgentBatch &exec(int pid, const std::vector<std::string> &argv, int32_t &result);
    // What the programs wrote since the last time, added to pieces in order: as much as is
    // left of its frame, so it goes best last.
    AgentBatch &output(std::vector<ProgramOutput> &pieces);
    AgentBatch &peek(int pid, uint32_t address, uint32_t length, std::string &bytes,
                     int32_t &result);
    AgentBatch &poke(int pid, uint32_t address, const std::string &bytes, int32_t &result);
    AgentBatch &zero(int pid, uint32_t address, uint32_t length, int32_t &result);
    // As call, kill and zero, their result handed to then: for a batch deferred
    // (AgentClient::defer).
    AgentBatch &call(const CallRequest &c, std::function<void(int32_t)> then);
    AgentBatch &kill(int pid, int sig, std::function<void(int32_t)> then);
    AgentBatch &zero(int pid, uint32_t address, uint32_t length, std::function<void(int32_t)> then);
    AgentBatch &stat(const std::string &path, bool follow, FileStat &st, int32_t &result);
    AgentBatch &readdir(const std::string &path, std::vector<DirEntry> &entries, int32_t &result);
    AgentBatch &files(int pid, std::vector<OpenFile> &open, int32_t &result);
    // A whole file, of at most about `expect` bytes when it shares its frame.
    AgentBatch &read_file(const std::string &path, std::string &data, int32_t &result,
                          uint32_t expect = 4096);
    AgentBatch &insmod(const std::string &module, const std::string &params, int32_t &result);
    AgentBatch &rmmod(const std::string &module, uint32_t flags, int32_t &result);
    // syslog(2): action and length as the call takes them; what a read gave in text. A read
    // of new lines that finds none returns 0 at once.
    AgentBatch &syslog(uint32_t action, uint32_t length, std::string &text, int32_t &result);

    bool empty() const { return requests_.empty(); }
    size_t size() const { return requests_.size(); }

  private:
    friend class AgentClient;
    struct Request {
        uint32_t type;
        Message message;
        size_t reply_bound; // the most its reply takes of a frame
        std::function<void(Reader &)> read;
    };
    AgentBatch &add(uint32_t type, Message m, size_t reply_bound, std::function<void(Reader &)>);
    AgentBatch &result_only(uint32_t type, Message m, int32_t &result);
    AgentBatch &result_only(uint32_t type, Message m, std::function<void(int32_t)> then);
    AgentBatch &any_call(uint32_t type, const CallRequest &c, std::function<void(int32_t)> then);
    std::vector<Request> requests_;
};

} // namespace tolmsh::real
