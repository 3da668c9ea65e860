#pragma once

// The primitives of the board agent on the real kernel, as the host asks for them: each answers
// with the board's raw result (>= 0, or minus the board's error number) and what came with it.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "agent_link.h"

namespace tolmsh::real
{

struct AgentHello {
    uint32_t version;
    uint32_t page_size;
    uint32_t unmapped_address; // nothing is mapped there in any process
    uint32_t slot_size;        // each process's memory that the host may peek and poke
};

struct Spawned {
    int32_t pid; // or minus the error number
    uint32_t slot_address;
};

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

class AgentClient
{
  public:
    explicit AgentClient(std::unique_ptr<AgentLink> link) : link_(std::move(link)) {}

    // Asks until the agent answers (it may still be coming up) or the time is up.
    AgentHello hello(std::chrono::milliseconds boot_timeout);
    Spawned spawn(const std::string &name, int parent = 0);
    int32_t call(const CallRequest &c);
    Settled settle();
    int32_t sigaction(int pid, int sig, AgentDisposition d, uint32_t sa_flags = 0);
    int32_t kill(int pid, int sig);
    int32_t end(int pid); // the wait status
    // The process executes the board's program argv[0] (of its /bin) with those arguments.
    int32_t exec(int pid, const std::vector<std::string> &argv);
    // What the programs wrote since the last time, in order.
    std::vector<ProgramOutput> output();
    int32_t peek(int pid, uint32_t address, uint32_t length, std::string &bytes);
    int32_t poke(int pid, uint32_t address, const std::string &bytes);
    int32_t stat(const std::string &path, bool follow, FileStat &st);
    int32_t readdir(const std::string &path, std::vector<DirEntry> &entries);
    int32_t files(int pid, std::vector<OpenFile> &open);
    int32_t read_file(const std::string &path, std::string &data);
    int32_t insmod(const std::string &module, const std::string &params);
    int32_t rmmod(const std::string &module, uint32_t flags);
    // syslog(2): action and length as the call takes them; what a read gave in text.
    int32_t syslog(uint32_t action, uint32_t length, std::string &text);
    void power_off();

  private:
    Reader ask(uint32_t type, const Message &m);
    std::unique_ptr<AgentLink> link_;
};

} // namespace tolmsh::real
