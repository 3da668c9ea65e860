#pragma once

// The primitives of the board agent on the real kernel, as the host asks for them: each answers
// with the board's raw result (>= 0, or minus the board's error number) and what came with it.
// Requests the host need not look at in between go together as one batch (run).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "agent_batch.h"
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

// What the line has carried: requests, and the round trips they took.
struct AgentTraffic {
    uint64_t requests = 0;
    // Those that may set the board going or make the kernel print: all but reads of memory,
    // files' names and the log, the board's own calls, and settle.
    uint64_t steps = 0;
    uint64_t round_trips = 0;
    std::chrono::steady_clock::duration waited{}; // for the replies
};

class AgentClient
{
  public:
    explicit AgentClient(std::unique_ptr<AgentLink> link) : link_(std::move(link)) {}

    // Asks until the agent answers (it may still be coming up) or the time is up.
    AgentHello hello(std::chrono::milliseconds boot_timeout);
    // The batch's requests in order, in as few round trips as their frames allow; each reply
    // filled in. BoardError when the agent refuses one.
    void run(AgentBatch &batch);
    // Requests the host need not hear back from before its next question: they go ahead of
    // the next run's, in its first frame. Their replies go to their own functions.
    void defer(AgentBatch batch);

    // One request each.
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
    int32_t syslog(uint32_t action, uint32_t length, std::string &text);
    void power_off();

    // One request as given, its reply as it came: for what the others do not ask.
    Reader request(uint32_t type, const Message &m) { return ask(type, m); }

    const AgentTraffic &traffic() const { return traffic_; }

  private:
    // Requests [first, last) of the batch in one frame: the index of the first not answered.
    size_t run_frame(AgentBatch &batch, size_t first, size_t last);
    Reader ask(uint32_t type, const Message &m);
    std::unique_ptr<AgentLink> link_;
    AgentTraffic traffic_;
    AgentBatch deferred_;
};

} // namespace tolmsh::real
