#include "agent_client.h"

#include "protocol.h"

namespace tolmsh::real
{

using namespace std::chrono_literals;

namespace
{

// A request's longest wait: the agent settles for up to about 30 s.
constexpr std::chrono::milliseconds request_timeout = 60s;

} // namespace

Reader AgentClient::ask(uint32_t type, const Message &m)
{
    return link_->request(type, m, request_timeout);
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

Spawned AgentClient::spawn(const std::string &name, int parent)
{
    Reader r = ask(AGENT_SPAWN, Message().word(static_cast<uint32_t>(parent)).string(name));
    int32_t pid = r.result();
    return {pid, r.word()};
}

int32_t AgentClient::call(const CallRequest &c)
{
    Message m;
    m.word(static_cast<uint32_t>(c.pid)).word(c.nr);
    for (uint32_t a : c.args)
        m.word(a);
    m.word(c.protect_address).word(c.protect_length).word(c.protect_prot);
    return ask(AGENT_CALL, m).result();
}

Settled AgentClient::settle()
{
    Reader r = ask(AGENT_SETTLE, Message());
    r.result();
    uint32_t nevents = r.word(), npending = r.word();
    Settled s;
    for (uint32_t i = 0; i < nevents; i++) {
        int pid = static_cast<int>(r.word());
        auto kind = static_cast<BoardEvent::Kind>(r.word());
        s.events.push_back({pid, kind, static_cast<int32_t>(r.word())});
    }
    for (uint32_t i = 0; i < npending; i++) {
        int pid = static_cast<int>(r.word());
        bool blocked = r.word() != 0;
        s.pending.push_back({pid, blocked, static_cast<char>(r.word())});
    }
    return s;
}

int32_t AgentClient::sigaction(int pid, int sig, AgentDisposition d, uint32_t sa_flags)
{
    return ask(AGENT_SIGACTION, Message()
                                    .word(static_cast<uint32_t>(pid))
                                    .word(static_cast<uint32_t>(sig))
                                    .word(static_cast<uint32_t>(d))
                                    .word(sa_flags))
        .result();
}

int32_t AgentClient::kill(int pid, int sig)
{
    return ask(AGENT_KILL,
               Message().word(static_cast<uint32_t>(pid)).word(static_cast<uint32_t>(sig)))
        .result();
}

int32_t AgentClient::end(int pid)
{
    return ask(AGENT_END, Message().word(static_cast<uint32_t>(pid))).result();
}

int32_t AgentClient::exec(int pid, const std::vector<std::string> &argv)
{
    Message m;
    m.word(static_cast<uint32_t>(pid)).word(static_cast<uint32_t>(argv.size()));
    for (const std::string &a : argv)
        m.string(a);
    return ask(AGENT_EXEC, m).result();
}

std::vector<ProgramOutput> AgentClient::output()
{
    Reader r = ask(AGENT_OUTPUT, Message());
    int32_t n = r.result();
    std::vector<ProgramOutput> pieces;
    for (size_t at = 0; at < static_cast<size_t>(n);) {
        int pid = static_cast<int>(r.word());
        uint32_t length = r.word();
        std::string text = r.bytes(length);
        r.bytes((4 - length % 4) % 4);
        at += 8 + length + (4 - length % 4) % 4;
        // One program's consecutive writes are one piece.
        if (!pieces.empty() && pieces.back().pid == pid)
            pieces.back().text += text;
        else
            pieces.push_back({pid, std::move(text)});
    }
    return pieces;
}

int32_t AgentClient::peek(int pid, uint32_t address, uint32_t length, std::string &bytes)
{
    Reader r =
        ask(AGENT_PEEK, Message().word(static_cast<uint32_t>(pid)).word(address).word(length));
    int32_t n = r.result();
    if (n > 0)
        bytes = r.bytes(static_cast<size_t>(n));
    return n;
}

int32_t AgentClient::poke(int pid, uint32_t address, const std::string &bytes)
{
    return ask(AGENT_POKE, Message()
                               .word(static_cast<uint32_t>(pid))
                               .word(address)
                               .word(static_cast<uint32_t>(bytes.size()))
                               .bytes(bytes))
        .result();
}

int32_t AgentClient::stat(const std::string &path, bool follow, FileStat &st)
{
    Reader r = ask(AGENT_STAT, Message().word(follow ? 1 : 0).string(path));
    int32_t result = r.result();
    if (result < 0)
        return result;
    uint32_t *fields = &st.dev;
    for (size_t i = 0; i < sizeof st / sizeof(uint32_t); i++)
        fields[i] = r.word();
    return result;
}

int32_t AgentClient::readdir(const std::string &path, std::vector<DirEntry> &entries)
{
    Reader r = ask(AGENT_READDIR, Message().string(path));
    int32_t n = r.result();
    for (int32_t i = 0; i < n; i++) {
        uint32_t ino = r.word(), type = r.word(), length = r.word();
        entries.push_back({ino, type, r.bytes(length)});
    }
    return n;
}

int32_t AgentClient::files(int pid, std::vector<OpenFile> &open)
{
    Reader r = ask(AGENT_FILES, Message().word(static_cast<uint32_t>(pid)));
    int32_t n = r.result();
    for (int32_t i = 0; i < n; i++) {
        int fd = static_cast<int>(r.word());
        uint32_t flags = r.word(), position = r.word(), length = r.word();
        open.push_back({fd, flags, position, r.bytes(length)});
    }
    return n;
}

int32_t AgentClient::read_file(const std::string &path, std::string &data)
{
    Reader r = ask(AGENT_READ_FILE, Message().string(path));
    int32_t n = r.result();
    if (n > 0)
        data = r.bytes(static_cast<size_t>(n));
    return n;
}

int32_t AgentClient::insmod(const std::string &module, const std::string &params)
{
    return ask(AGENT_INSMOD,
               Message().word(static_cast<uint32_t>(params.size())).string(module).bytes(params))
        .result();
}

int32_t AgentClient::rmmod(const std::string &module, uint32_t flags)
{
    return ask(AGENT_RMMOD, Message().word(flags).string(module)).result();
}

int32_t AgentClient::syslog(uint32_t action, uint32_t length, std::string &text)
{
    Reader r = ask(AGENT_SYSLOG, Message().word(action).word(length));
    int32_t n = r.result();
    if (n > 0 && r.left() >= static_cast<size_t>(n))
        text = r.bytes(static_cast<size_t>(n));
    return n;
}

void AgentClient::power_off()
{
    ask(AGENT_POWER_OFF, Message());
}

} // namespace tolmsh::real
