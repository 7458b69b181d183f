#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "realtime/server/chat/ChatRelay.h"
#include "realtime/transport/HostPort.h"

namespace spdlog {
class logger;
}

namespace realtime {

/// Public chat channels across servers on Redis publish/subscribe: one thread publishes what this server's
/// users write (PUBLISH hv:chat:{len}:{app}{channel}), another listens to every chat channel (PSUBSCRIBE
/// hv:chat:*) and queues what other servers published. A lost connection is logged and retried; messages
/// published meanwhile do not reach the other servers.
class RedisChatRelay final : public ChatRelay {
public:
    RedisChatRelay(HostPort address, std::string serverId, std::shared_ptr<spdlog::logger> logger);
    ~RedisChatRelay() override;
    RedisChatRelay(const RedisChatRelay&) = delete;
    RedisChatRelay& operator=(const RedisChatRelay&) = delete;

    void Publish(const std::string& appVersion, const std::string& channel, const std::string& sender,
                 const Value& message) override;
    std::vector<RelayedChat> TakeIncoming() override;

    /// The Redis channel of a chat channel, and the payload of a message (origin server, then a ChatMessages
    /// frame); both read back by the listener.
    static std::string RedisChannel(const std::string& appVersion, const std::string& channel);
    static std::string Payload(const std::string& origin, const std::string& channel, const std::string& sender,
                               const Value& message);
    /// The message of a payload from another server; false for our own, or one that does not decode.
    static bool ReadPayload(const std::string& redisChannel, const std::string& payload, const std::string& self,
                            RelayedChat& out);

private:
    void RunPublisher();
    void RunListener();

    const HostPort m_address;
    const std::string m_serverId;
    std::shared_ptr<spdlog::logger> m_log;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stop{false};
    std::deque<std::pair<std::string, std::string>> m_outgoing;  // (Redis channel, payload)
    std::vector<RelayedChat> m_incoming;

    std::thread m_publisher;
    std::thread m_listener;
};

}  // namespace realtime
