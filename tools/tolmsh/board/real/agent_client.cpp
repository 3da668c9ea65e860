#include "agent_client.h"

#include <utility>

#include "board/board_numbers.h"
#include "protocol.h"

namespace tolmsh::real
{

using namespace std::chrono_literals;

namespace
{

// A request's longest wait: the agent settles for up to about 30 s.
constexpr std::chrono::milliseconds request_timeout = 60s;
// A batch's count, and each request's type and length before its payload.
constexpr size_t batch_head = 4, request_head = 8;

bool quiet(uint32_t type)
{
    switch (type) {
    case AGENT_PEEK:
    case AGENT_POKE:
    case AGENT_ZERO:
    case AGENT_STAT:
    case AGENT_READDIR:
    case AGENT_FILES:
    case AGENT_SYSLOG:
    case AGENT_OUTPUT:
    case AGENT_SETTLE:
    case AGENT_CALL_NOW:
        return true;
    default:
        return false;
    }
}

} // namespace

Reader AgentClient::ask(uint32_t type, const Message &m)
{
    auto start = std::chrono::steady_clock::now();
    traffic_.round_trips++;
    Reader r = link_->request(type, m, request_timeout);
    traffic_.waited += std::chrono::steady_clock::now() - start;
    return r;
}

AgentHello AgentClient::hello(std::chrono::milliseconds boot_timeout)
{
    // Until the agent has the line open the kernel drops what comes in: ask again each second.
    auto deadline = std::chrono::steady_clock::now() + boot_timeout;
    for (;;) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            throw BoardError("the board agent did not answer within " +
                             std::to_string(boot_timeout.count() / 1000) + " s of the boot");
        uint32_t seq = link_->send(AGENT_HELLO, Message());
        std::string payload;
        if (!link_->receive(seq, AGENT_HELLO, std::min(deadline, now + 1s), payload))
            continue;
        Reader r(std::move(payload));
        r.result();
        AgentHello h{r.word(), r.word(), r.word(), r.word()};
        if (h.version != AGENT_VERSION)
            throw BoardError("the board agent speaks version " + std::to_string(h.version) +
                             " of its protocol, the console " + std::to_string(AGENT_VERSION));
        return h;
    }
}

void AgentClient::defer(AgentBatch batch)
{
    for (AgentBatch::Request &q : batch.requests_)
        deferred_.requests_.push_back(std::move(q));
}

void AgentClient::run(AgentBatch &batch)
{
    if (!deferred_.empty()) {
        AgentBatch ahead = std::exchange(deferred_, {});
        for (AgentBatch::Request &q : batch.requests_)
            ahead.requests_.push_back(std::move(q));
        batch = std::move(ahead);
    }
    auto &requests = batch.requests_;
    traffic_.requests += requests.size();
    for (const AgentBatch::Request &q : requests)
        traffic_.steps += !quiet(q.type);
    for (size_t first = 0; first < requests.size();) {
        // As many as fit in a frame each way, one at least.
        size_t last = first, sent = batch_head, replied = batch_head;
        while (last < requests.size()) {
            const AgentBatch::Request &q = requests[last];
            sent += request_head + q.message.data().size();
            replied += request_head + q.reply_bound;
            if (last > first && (sent > AGENT_MAX_PAYLOAD || replied > AGENT_MAX_PAYLOAD))
                break;
            last++;
        }
        first = run_frame(batch, first, last);
    }
}

size_t AgentClient::run_frame(AgentBatch &batch, size_t first, size_t last)
{
    auto &requests = batch.requests_;
    if (last - first == 1) {
        Reader r = ask(requests[first].type, requests[first].message);
        requests[first].read(r);
        return last;
    }
    Message m;
    m.word(static_cast<uint32_t>(last - first));
    for (size_t i = first; i < last; i++)
        m.word(requests[i].type)
            .word(static_cast<uint32_t>(requests[i].message.data().size()))
            .bytes(requests[i].message.data());
    Reader r = ask(AGENT_BATCH, m);
    uint32_t answered = r.word();
    if (answered > last - first)
        throw BoardError("the board agent answered more requests than a batch held");
    for (size_t i = first; i < first + answered; i++) {
        uint32_t type = r.word();
        Reader reply(r.bytes(r.word()));
        if (type == AGENT_ERROR && reply.result() == -board_E2BIG) {
            // Its reply did not fit beside the others: it goes alone.
            AgentBatch alone;
            alone.requests_.push_back(requests[i]);
            run_frame(alone, 0, 1);
            continue;
        }
        if (type == AGENT_ERROR)
            throw BoardError("the board agent refused the request " +
                             request_name(requests[i].type));
        if (type != (requests[i].type | AGENT_REPLY))
            throw BoardError("the board agent answered the request " +
                             request_name(requests[i].type) + " with a reply of type " +
                             std::to_string(type));
        requests[i].read(reply);
    }
    // Those not answered did not fit in the frame: they go in the next.
    return first + (answered ? answered : last - first);
}

Spawned AgentClient::spawn(const std::string &name, int parent)
{
    Spawned s{};
    AgentBatch b;
    run(b.spawn(name, parent, s.pid, s.slot_address));
    return s;
}

int32_t AgentClient::call(const CallRequest &c)
{
    int32_t r = 0;
    AgentBatch b;
    run(b.call(c, r));
    return r;
}

Settled AgentClient::settle()
{
    Settled s;
    AgentBatch b;
    run(b.settle(s));
    return s;
}

int32_t AgentClient::sigaction(int pid, int sig, AgentDisposition d, uint32_t sa_flags)
{
    int32_t r = 0;
    AgentBatch b;
    run(b.sigaction(pid, sig, d, sa_flags, r));
    return r;
}

int32_t AgentClient::kill(int pid, int sig)
{
    int32_t r = 0;
    AgentBatch b;
    run(b.kill(pid, sig, r));
    return r;
}

int32_t AgentClient::end(int pid)
{
    int32_t r = 0;
    AgentBatch b;
    run(b.end(pid, r));
    return r;
}

int32_t AgentClient::exec(int pid, const std::vector<std::string> &argv)
{
    int32_t r = 0;
    AgentBatch b;
    run(b.exec(pid, argv, r));
    return r;
}

std::vector<ProgramOutput> AgentClient::output()
{
    std::vector<ProgramOutput> pieces;
    AgentBatch b;
    run(b.output(pieces));
    return pieces;
}

int32_t AgentClient::peek(int pid, uint32_t address, uint32_t length, std::string &bytes)
{
    int32_t r = 0;
    AgentBatch b;
    run(b.peek(pid, address, length, bytes, r));
    return r;
}

int32_t AgentClient::poke(int pid, uint32_t address, const std::string &bytes)
{
    int32_t r = 0;
    AgentBatch b;
    run(b.poke(pid, address, bytes, r));
    return r;
}

int32_t AgentClient::stat(const std::string &path, bool follow, FileStat &st)
{
    int32_t r = 0;
    AgentBatch b;
    run(b.stat(path, follow, st, r));
    return r;
}

int32_t AgentClient::readdir(const std::string &path, std::vector<DirEntry> &entries)
{
    int32_t r = 0;
    AgentBatch b;
    run(b.readdir(path, entries, r));
    return r;
}

int32_t AgentClient::files(int pid, std::vector<OpenFile> &open)
{
    int32_t r = 0;
    AgentBatch b;
    run(b.files(pid, open, r));
    return r;
}

int32_t AgentClient::read_file(const std::string &path, std::string &data)
{
    int32_t r = 0;
    AgentBatch b;
    run(b.read_file(path, data, r));
    return r;
}

int32_t AgentClient::insmod(const std::string &module, const std::string &params)
{
    int32_t r = 0;
    AgentBatch b;
    run(b.insmod(module, params, r));
    return r;
}

int32_t AgentClient::rmmod(const std::string &module, uint32_t flags)
{
    int32_t r = 0;
    AgentBatch b;
    run(b.rmmod(module, flags, r));
    return r;
}

int32_t AgentClient::syslog(uint32_t action, uint32_t length, std::string &text)
{
    int32_t r = 0;
    AgentBatch b;
    run(b.syslog(action, length, text, r));
    return r;
}

void AgentClient::power_off()
{
    if (!deferred_.empty()) {
        AgentBatch none;
        run(none);
    }
    ask(AGENT_POWER_OFF, Message());
}

} // namespace tolmsh::real
