#pragma once
// A chat server and any number of chat clients (and bare protocol peers) on one loopback network, stepped
// together with one fake clock.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "realtime/client/chat/ChatClient.h"
#include "realtime/server/chat/ChatServer.h"
#include "realtime/transport/LoopbackTransport.h"
#include "tests/support/net/RawProtocolClient.h"

namespace hvtest {

/// Everything a ChatListener heard, in order.
struct ChatRecorder : realtime::ChatListener {
    struct Line {
        std::string sender;
        realtime::Value message;
        std::string channel;
    };
    struct Status {
        std::string user;
        int32_t status = 0;
        bool gotMessage = false;
        realtime::Value message;
    };
    struct Error {
        realtime::MessageType operation;
        realtime::ErrorCode code;
    };

    int connected = 0;
    std::vector<realtime::ClientDisconnectCause> disconnects;
    std::vector<realtime::ChatState> states;
    std::vector<std::pair<std::vector<std::string>, std::vector<bool>>> subscribed;
    std::vector<std::vector<std::string>> unsubscribed;
    std::vector<Line> lines;      // public messages, one per message, in callback order
    size_t messageCallbacks = 0;  // OnGetMessages calls
    std::vector<Line> privates;
    std::vector<Status> statuses;
    std::vector<Error> errors;

    void OnConnected() override { ++connected; }
    void OnDisconnected(realtime::ClientDisconnectCause cause) override { disconnects.push_back(cause); }
    void OnChatStateChange(realtime::ChatState state) override { states.push_back(state); }
    void OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>& results) override {
        subscribed.emplace_back(channels, results);
    }
    void OnUnsubscribed(const std::vector<std::string>& channels) override { unsubscribed.push_back(channels); }
    void OnGetMessages(const std::string& channel, const std::vector<std::string>& senders,
                       const std::vector<realtime::Value>& messages) override;
    void OnPrivateMessage(const std::string& sender, const realtime::Value& message,
                          const std::string& channel) override {
        privates.push_back(Line{sender, message, channel});
    }
    void OnStatusUpdate(const std::string& user, int32_t status, bool gotMessage,
                        const realtime::Value& message) override {
        statuses.push_back(Status{user, status, gotMessage, message});
    }
    void OnChatError(realtime::MessageType operation, realtime::ErrorCode code, const std::string&) override {
        errors.push_back(Error{operation, code});
    }

    /// The public messages of one channel as texts ("sender: text"), in order.
    std::vector<std::string> Texts(const std::string& channel) const;
    /// How many errors with this code arrived.
    size_t ErrorCount(realtime::ErrorCode code) const;
};

/// One chat client with the recorder it reports to.
struct ChatUser {
    std::unique_ptr<realtime::ChatClient> client;
    ChatRecorder events;
    realtime::ChatClient* operator->() { return client.get(); }
};

class ChatHarness {
public:
    static constexpr const char* ServerName = "chat";
    /// A config for tests: quiet, and generous rates unless a test narrows them.
    static realtime::ChatServerConfig TestConfig();

    explicit ChatHarness(realtime::ChatServerConfig config = TestConfig());
    ~ChatHarness();

    realtime::ChatServer& server() { return *m_server; }
    double now() const { return m_now; }

    /// A new chat client (not connected yet) for this user id and application version.
    ChatUser& AddUser(const std::string& userId, const std::string& appVersion = "1.0");
    /// AddUser, Connect and step until it is connected (fails the test otherwise).
    ChatUser& ConnectedUser(const std::string& userId, const std::string& appVersion = "1.0");
    /// A bare protocol peer, transport-connected to the server (no ChatConnect sent).
    RawProtocolClient& AddRaw();

    /// Advances the clock by dt seconds and polls the server (unless it is paused), every client and peer.
    void Step(double dt = 0.02);
    /// Steps for this long.
    void StepFor(double seconds, double dt = 0.02);
    /// Steps until done() or maxSeconds have passed; the result of done().
    bool StepUntil(const std::function<bool()>& done, double maxSeconds = 5.0);
    /// Enough steps for a request and its answers to arrive.
    void Settle() { StepFor(0.2); }

    /// Stops polling the server (it goes silent, as if it hung) or resumes.
    void setServerPaused(bool paused) { m_paused = paused; }
    /// Shuts the server down, destroys it and its transport.
    void DestroyServer(bool shutdownFirst);
    /// A new server on the same address (after DestroyServer).
    void StartServer(realtime::ChatServerConfig config = TestConfig());

private:
    std::shared_ptr<realtime::LoopbackNetwork> m_network;
    std::unique_ptr<realtime::LoopbackServerTransport> m_transport;
    std::unique_ptr<realtime::ChatServer> m_server;
    std::vector<std::unique_ptr<ChatUser>> m_users;
    std::vector<std::unique_ptr<RawProtocolClient>> m_raws;
    double m_now = 100.0;  // not zero, so nothing passes for a fresh clock by accident
    bool m_paused = false;
};

/// A quiet logger for clients and servers under test.
std::shared_ptr<spdlog::logger> QuietLogger();

}  // namespace hvtest
