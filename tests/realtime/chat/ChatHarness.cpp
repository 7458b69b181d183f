/*
 * Runs a chat server, chat clients and bare protocol peers against each other over a loopback
 * network and a fake clock. The constructor creates the network, starts the server and takes a
 * first step; after that, time moves only through Step, which the waiting helpers call in a loop.
 * What a client hears lands in its ChatRecorder during its Service call, so a test acts, steps and
 * then reads the recorder.
 */
#include "tests/realtime/chat/ChatHarness.h"

#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/null_sink.h>

namespace hvtest {

using namespace realtime;

std::shared_ptr<spdlog::logger> QuietLogger() {
    return std::make_shared<spdlog::logger>("chat-test", std::make_shared<spdlog::sinks::null_sink_mt>());
}

void ChatRecorder::OnGetMessages(const std::string& channel, const std::vector<std::string>& senders,
                                 const std::vector<Value>& messages) {
    ++messageCallbacks;
    EXPECT_EQ(senders.size(), messages.size());
    // Stops at the shorter list: the EXPECT above records a mismatch but does not leave the
    // function, and indexing past the end would follow.
    for (size_t i = 0; i < messages.size() && i < senders.size(); ++i)
        lines.push_back(Line{senders[i], messages[i], channel});
}

std::vector<std::string> ChatRecorder::Texts(const std::string& channel) const {
    std::vector<std::string> out;
    for (const Line& line : lines) {
        if (line.channel != channel) continue;
        // A message that is not a string, such as a byte array, is listed through ToString, so it
        // still counts in comparisons.
        const auto* text = line.message.TryGet<std::string>();
        out.push_back(line.sender + ": " + (text ? *text : line.message.ToString()));
    }
    return out;
}

size_t ChatRecorder::ErrorCount(ErrorCode code) const {
    size_t n = 0;
    for (const Error& error : errors) n += error.code == code ? 1 : 0;
    return n;
}

ChatServerConfig ChatHarness::TestConfig() {
    ChatServerConfig config;
    config.peer.logLevel = "off";
    config.messagesPerSecond = 1000.0;
    config.messageBurst = 1000.0;
    // The frame limits sit above the message limits, so a test that narrows only the message rate
    // meets that limit first.
    config.peer.rateLimit.framesPerSecond = 5000.0;
    config.peer.rateLimit.frameBurst = 5000.0;
    return config;
}

ChatHarness::ChatHarness(ChatServerConfig config) {
    auto network = LoopbackNetwork::Create();
    EXPECT_TRUE(network.ok());
    m_network = network.value();
    StartServer(std::move(config));
    Step();  // every end of the network starts on the harness clock
}

ChatHarness::~ChatHarness() {
    m_users.clear();
    m_raws.clear();
    m_server.reset();
    m_transport.reset();
}

void ChatHarness::StartServer(ChatServerConfig config) {
    // Needs DestroyServer first on a restart: this assignment destroys the previous transport,
    // which an old server would still be built on.
    m_transport = std::make_unique<LoopbackServerTransport>(m_network, config.transportConfig());
    m_server = std::make_unique<ChatServer>(config, *m_transport, QuietLogger());
    auto started = m_server->Start(m_now, ServerName);
    EXPECT_TRUE(started.ok()) << started.error().ToString();
    // A pause left from the previous server would keep the new one from being polled.
    m_paused = false;
}

void ChatHarness::DestroyServer(bool shutdownFirst) {
    if (shutdownFirst) m_server->Shutdown();
    m_server.reset();
    m_transport.reset();
}

ChatUser& ChatHarness::AddUser(const std::string& userId, const std::string& appVersion) {
    ChatClientSettings settings{userId, userId + "-nick", appVersion, ServerName};
    auto transport = std::make_unique<LoopbackClientTransport>(m_network);
    auto user = std::make_unique<ChatUser>();
    user->client = std::make_unique<ChatClient>(settings, std::move(transport), QuietLogger());
    // The ChatUser lives on the heap, so this pointer and the returned reference stay valid when
    // m_users grows.
    user->client->AddListener(&user->events);
    m_users.push_back(std::move(user));
    return *m_users.back();
}

ChatUser& ChatHarness::ConnectedUser(const std::string& userId, const std::string& appVersion) {
    ChatUser& user = AddUser(userId, appVersion);
    auto connecting = user->Connect();
    EXPECT_TRUE(connecting.ok()) << connecting.error().ToString();
    EXPECT_TRUE(StepUntil([&] { return user->isConnected(); })) << userId << " did not connect";
    return user;
}

RawProtocolClient& ChatHarness::AddRaw() {
    m_raws.push_back(std::make_unique<RawProtocolClient>(m_network));
    RawProtocolClient& raw = *m_raws.back();
    EXPECT_TRUE(raw.Connect(ServerName).ok());
    EXPECT_TRUE(StepUntil([&] { return raw.isConnected(); }));
    return raw;
}

void ChatHarness::Step(double dt) {
    m_now += dt;
    // The server goes first, so what a client sends from its Service call waits for the next
    // step's Poll.
    if (m_server && !m_paused) m_server->Poll(m_now);
    for (auto& user : m_users) user->client->Service(m_now);
    for (auto& raw : m_raws) raw->Poll(m_now);
}

void ChatHarness::StepFor(double seconds, double dt) {
    const double end = m_now + seconds;
    while (m_now < end) Step(dt);
}

bool ChatHarness::StepUntil(const std::function<bool()>& done, double maxSeconds) {
    const double end = m_now + maxSeconds;
    // The condition is tested before the time, so one that already holds takes no step, and one
    // met on the last step still counts.
    while (!done()) {
        if (m_now >= end) return false;
        Step();
    }
    return true;
}

}  // namespace hvtest
