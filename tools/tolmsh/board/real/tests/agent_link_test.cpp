// The host's end of the agent's line against a scripted agent on a socket pair: replies found
// behind noise, damaged frames and late replies skipped, refusals and silence reported.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "agent_client.h"
#include "agent_link.h"
#include "protocol.h"

namespace
{

using namespace tolmsh::real;
using namespace std::chrono_literals;

std::string frame(uint32_t type, uint32_t seq, const std::string &payload)
{
    uint8_t wire[sizeof(agent_header)];
    agent_seal(wire, type, seq, payload.data(), static_cast<uint32_t>(payload.size()));
    return std::string(reinterpret_cast<const char *>(wire), sizeof wire) + payload;
}

std::string word(uint32_t w)
{
    return Message().word(w).data();
}

class AgentLinkTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        link = std::make_unique<AgentLink>(ends[0]);
        agent = ends[1];
    }
    void TearDown() override { close(agent); }

    // What the agent side receives: one whole frame.
    agent_header take_request()
    {
        uint8_t wire[sizeof(agent_header)];
        EXPECT_EQ(read(agent, wire, sizeof wire), static_cast<ssize_t>(sizeof wire));
        agent_header h;
        EXPECT_TRUE(agent_open_header(wire, &h));
        std::string payload(h.length, '\0');
        if (h.length) {
            EXPECT_EQ(read(agent, payload.data(), h.length), static_cast<ssize_t>(h.length));
        }
        EXPECT_TRUE(agent_verify(&h, payload.data()));
        return h;
    }

    void answer(const std::string &bytes)
    {
        ASSERT_EQ(write(agent, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    std::unique_ptr<AgentLink> link;
    int agent = -1;
};

TEST_F(AgentLinkTest, TheReplyIsFoundBehindNoiseDamagedFramesAndLateReplies)
{
    uint32_t seq = link->send(AGENT_KILL, Message().word(5).word(9));
    agent_header h = take_request();
    EXPECT_EQ(h.type, static_cast<uint32_t>(AGENT_KILL));
    EXPECT_EQ(h.length, 8u);
    std::string damaged = frame(AGENT_KILL | AGENT_REPLY, seq, word(1));
    damaged.back() ^= 1;
    answer("<6>kernel noise\r\n" + damaged + "TOLM" +
           frame(AGENT_KILL | AGENT_REPLY, seq - 1, word(2)) +
           frame(AGENT_KILL | AGENT_REPLY, seq, word(3)));
    std::string payload;
    ASSERT_TRUE(link->receive(seq, AGENT_KILL, std::chrono::steady_clock::now() + 5s, payload));
    EXPECT_EQ(Reader(payload).word(), 3u);
}

TEST_F(AgentLinkTest, ARefusalIsAnError)
{
    answer(frame(AGENT_ERROR, 1, word(static_cast<uint32_t>(-22))));
    EXPECT_THROW(link->request(AGENT_STAT, Message(), 5s), BoardError);
}

TEST_F(AgentLinkTest, AReplyOfAnotherTypeIsAnError)
{
    answer(frame(AGENT_PEEK | AGENT_REPLY, 1, word(0)));
    EXPECT_THROW(link->request(AGENT_STAT, Message(), 5s), BoardError);
}

TEST_F(AgentLinkTest, SilenceAndAClosedLineAreErrors)
{
    EXPECT_THROW(link->request(AGENT_SETTLE, Message(), 0ms), BoardError);
    close(agent);
    agent = -1;
    EXPECT_THROW(link->request(AGENT_SETTLE, Message(), 5s), BoardError);
}

// A batch's reply: {answered, {type, length, payload}...}.
std::string batch_reply(uint32_t answered,
                        const std::vector<std::pair<uint32_t, std::string>> &replies)
{
    Message m;
    m.word(answered);
    for (const auto &[type, payload] : replies)
        m.word(type).word(static_cast<uint32_t>(payload.size())).bytes(payload);
    return m.data();
}

// The client's batch against the scripted agent: deferred requests go first in the next frame;
// a reply that did not fit goes again alone, those not answered in the next frame; a refusal
// is an error.
TEST_F(AgentLinkTest, TheClientsBatchGoesInFramesAndRepeatsWhatDidNotFit)
{
    const uint32_t kill_reply = AGENT_KILL | AGENT_REPLY, zero_reply = AGENT_ZERO | AGENT_REPLY;
    const uint32_t e2big = static_cast<uint32_t>(-7), einval = static_cast<uint32_t>(-22);
    AgentClient client(std::move(link));
    // Frame 1: the deferred zero and three kills; the second kill did not fit, the third was
    // not served. Frame 2: the second alone. Frame 3: the third.
    answer(
        frame(AGENT_BATCH | AGENT_REPLY, 1,
              batch_reply(
                  3, {{zero_reply, word(8)}, {kill_reply, word(0)}, {AGENT_ERROR, word(e2big)}})) +
        frame(kill_reply, 2, word(static_cast<uint32_t>(-3))) + frame(kill_reply, 3, word(0)));
    int32_t zeroed = 0, a = 1, b = 1, c = 1;
    AgentBatch deferred;
    client.defer(std::move(deferred.zero(1, 0x1000, 8, [&zeroed](int32_t r) { zeroed = r; })));
    AgentBatch kills;
    client.run(kills.kill(1, 9, a).kill(2, 9, b).kill(3, 9, c));
    EXPECT_EQ(zeroed, 8);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, -3);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(client.traffic().requests, 4u);
    EXPECT_EQ(client.traffic().round_trips, 3u);
    agent_header h = take_request();
    EXPECT_EQ(h.type, static_cast<uint32_t>(AGENT_BATCH));
    answer(frame(AGENT_BATCH | AGENT_REPLY, 4,
                 batch_reply(2, {{kill_reply, word(0)}, {AGENT_ERROR, word(einval)}})));
    AgentBatch refused;
    EXPECT_THROW(client.run(refused.kill(1, 9, a).kill(2, 9, b)), BoardError);
}

TEST(AgentReader, AShortReplyIsAnError)
{
    Reader r(word(7) + "ab");
    EXPECT_EQ(r.word(), 7u);
    EXPECT_THROW(r.word(), BoardError);
    EXPECT_EQ(r.bytes(2), "ab");
}

} // namespace
