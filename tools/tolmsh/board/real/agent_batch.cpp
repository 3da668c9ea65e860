#include "agent_batch.h"

#include "protocol.h"

namespace tolmsh::real
{

namespace
{

constexpr size_t word_size = 4;
// Each reply's type and length in a batch's frame, and its result word.
constexpr size_t reply_head = 3 * word_size;
// What a directory's entries or a process's open files take at most beside others: a reply
// longer than that goes again in a frame of its own.
constexpr size_t listing_bound = 8192;

uint32_t u32(int v)
{
    return static_cast<uint32_t>(v);
}

} // namespace

AgentBatch &AgentBatch::add(uint32_t type, Message m, size_t reply_bound,
                            std::function<void(Reader &)> read)
{
    requests_.push_back({type, std::move(m), reply_bound, std::move(read)});
    return *this;
}

AgentBatch &AgentBatch::result_only(uint32_t type, Message m, int32_t &result)
{
    return add(type, std::move(m), reply_head, [&result](Reader &r) { result = r.result(); });
}

AgentBatch &AgentBatch::result_only(uint32_t type, Message m, std::function<void(int32_t)> then)
{
    return add(type, std::move(m), reply_head,
               [then = std::move(then)](Reader &r) { then(r.result()); });
}

AgentBatch &AgentBatch::spawn(const std::string &name, int parent, int32_t &pid, uint32_t &slot)
{
    return add(AGENT_SPAWN, Message().word(u32(parent)).string(name), reply_head + word_size,
               [&pid, &slot](Reader &r) {
                   pid = r.result();
                   slot = r.word();
               });
}

AgentBatch &AgentBatch::call(const CallRequest &c, int32_t &result)
{
    return call(c, [&result](int32_t r) { result = r; });
}

AgentBatch &AgentBatch::call(const CallRequest &c, std::function<void(int32_t)> then)
{
    return any_call(AGENT_CALL, c, std::move(then));
}

AgentBatch &AgentBatch::call_now(const CallRequest &c, std::function<void(int32_t)> then)
{
    return any_call(AGENT_CALL_NOW, c, std::move(then));
}

AgentBatch &AgentBatch::any_call(uint32_t type, const CallRequest &c,
                                 std::function<void(int32_t)> then)
{
    Message m;
    m.word(u32(c.pid)).word(c.nr);
    for (uint32_t a : c.args)
        m.word(a);
    m.word(c.protect_address).word(c.protect_length).word(c.protect_prot);
    return result_only(type, std::move(m), std::move(then));
}

AgentBatch &AgentBatch::settle(Settled &settled)
{
    // At most the agent's events and a pending call for each of its processes.
    constexpr size_t bound = reply_head + 2 * word_size + (256 + 64) * 3 * word_size;
    return add(AGENT_SETTLE, Message(), bound, [&settled](Reader &r) {
        r.result();
        uint32_t nevents = r.word(), npending = r.word();
        for (uint32_t i = 0; i < nevents; i++) {
            int pid = static_cast<int>(r.word());
            auto kind = static_cast<BoardEvent::Kind>(r.word());
            settled.events.push_back({pid, kind, static_cast<int32_t>(r.word())});
        }
        for (uint32_t i = 0; i < npending; i++) {
            int pid = static_cast<int>(r.word());
            bool blocked = r.word() != 0;
            settled.pending.push_back({pid, blocked, static_cast<char>(r.word())});
        }
    });
}

AgentBatch &AgentBatch::sigaction(int pid, int sig, AgentDisposition d, uint32_t sa_flags,
                                  int32_t &result)
{
    return result_only(
        AGENT_SIGACTION,
        Message().word(u32(pid)).word(u32(sig)).word(static_cast<uint32_t>(d)).word(sa_flags),
        result);
}

AgentBatch &AgentBatch::kill(int pid, int sig, int32_t &result)
{
    return kill(pid, sig, [&result](int32_t r) { result = r; });
}

AgentBatch &AgentBatch::kill(int pid, int sig, std::function<void(int32_t)> then)
{
    return result_only(AGENT_KILL, Message().word(u32(pid)).word(u32(sig)), std::move(then));
}

AgentBatch &AgentBatch::end(int pid, int32_t &status)
{
    return result_only(AGENT_END, Message().word(u32(pid)), status);
}

AgentBatch &AgentBatch::exec(int pid, const std::vector<std::string> &argv, int32_t &result)
{
    Message m;
    m.word(u32(pid)).word(static_cast<uint32_t>(argv.size()));
    for (const std::string &a : argv)
        m.string(a);
    return result_only(AGENT_EXEC, std::move(m), result);
}

AgentBatch &AgentBatch::output(std::vector<ProgramOutput> &pieces)
{
    return add(AGENT_OUTPUT, Message(), reply_head, [&pieces](Reader &r) {
        int32_t n = r.result();
        for (size_t at = 0; at < static_cast<size_t>(n);) {
            int pid = static_cast<int>(r.word());
            uint32_t length = r.word();
            std::string text = r.bytes(length);
            size_t pad = (word_size - length % word_size) % word_size;
            r.bytes(pad);
            at += 2 * word_size + length + pad;
            // One program's consecutive writes are one piece.
            if (!pieces.empty() && pieces.back().pid == pid)
                pieces.back().text += text;
            else
                pieces.push_back({pid, std::move(text)});
        }
    });
}

AgentBatch &AgentBatch::peek(int pid, uint32_t address, uint32_t length, std::string &bytes,
                             int32_t &result)
{
    return add(AGENT_PEEK, Message().word(u32(pid)).word(address).word(length), reply_head + length,
               [&bytes, &result](Reader &r) {
                   result = r.result();
                   if (result > 0)
                       bytes = r.bytes(static_cast<size_t>(result));
               });
}

AgentBatch &AgentBatch::poke(int pid, uint32_t address, const std::string &bytes, int32_t &result)
{
    return result_only(AGENT_POKE,
                       Message()
                           .word(u32(pid))
                           .word(address)
                           .word(static_cast<uint32_t>(bytes.size()))
                           .bytes(bytes),
                       result);
}

AgentBatch &AgentBatch::zero(int pid, uint32_t address, uint32_t length, int32_t &result)
{
    return zero(pid, address, length, [&result](int32_t r) { result = r; });
}

AgentBatch &AgentBatch::zero(int pid, uint32_t address, uint32_t length,
                             std::function<void(int32_t)> then)
{
    return result_only(AGENT_ZERO, Message().word(u32(pid)).word(address).word(length),
                       std::move(then));
}

AgentBatch &AgentBatch::stat(const std::string &path, bool follow, FileStat &st, int32_t &result)
{
    return add(AGENT_STAT, Message().word(follow ? 1 : 0).string(path),
               reply_head + sizeof(FileStat), [&st, &result](Reader &r) {
                   result = r.result();
                   if (result < 0)
                       return;
                   uint32_t *fields = &st.dev;
                   for (size_t i = 0; i < sizeof st / word_size; i++)
                       fields[i] = r.word();
               });
}

AgentBatch &AgentBatch::readdir(const std::string &path, std::vector<DirEntry> &entries,
                                int32_t &result)
{
    return add(AGENT_READDIR, Message().string(path), listing_bound,
               [&entries, &result](Reader &r) {
                   result = r.result();
                   for (int32_t i = 0; i < result; i++) {
                       uint32_t ino = r.word(), type = r.word(), length = r.word();
                       entries.push_back({ino, type, r.bytes(length)});
                   }
               });
}

AgentBatch &AgentBatch::files(int pid, std::vector<OpenFile> &open, int32_t &result)
{
    return add(AGENT_FILES, Message().word(u32(pid)), listing_bound, [&open, &result](Reader &r) {
        result = r.result();
        for (int32_t i = 0; i < result; i++) {
            int fd = static_cast<int>(r.word());
            uint32_t flags = r.word(), position = r.word(), length = r.word();
            open.push_back({fd, flags, position, r.bytes(length)});
        }
    });
}

AgentBatch &AgentBatch::read_file(const std::string &path, std::string &data, int32_t &result,
                                  uint32_t expect)
{
    return add(AGENT_READ_FILE, Message().string(path), reply_head + expect,
               [&data, &result](Reader &r) {
                   result = r.result();
                   if (result > 0)
                       data = r.bytes(static_cast<size_t>(result));
               });
}

AgentBatch &AgentBatch::insmod(const std::string &module, const std::string &params,
                               int32_t &result)
{
    return result_only(
        AGENT_INSMOD,
        Message().word(static_cast<uint32_t>(params.size())).string(module).bytes(params), result);
}

AgentBatch &AgentBatch::rmmod(const std::string &module, uint32_t flags, int32_t &result)
{
    return result_only(AGENT_RMMOD, Message().word(flags).string(module), result);
}

AgentBatch &AgentBatch::syslog(uint32_t action, uint32_t length, std::string &text, int32_t &result)
{
    return add(AGENT_SYSLOG, Message().word(action).word(length), reply_head + length,
               [&text, &result](Reader &r) {
                   result = r.result();
                   if (result > 0 && r.left() >= static_cast<size_t>(result))
                       text = r.bytes(static_cast<size_t>(result));
               });
}

} // namespace tolmsh::real
