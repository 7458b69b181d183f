/*
 * Carries public chat between servers over Redis publish/subscribe. Publish encodes a message and
 * queues it for the publisher thread; the listener thread decodes what arrives and queues it until
 * TakeIncoming collects it. Each thread owns its Redis connection, since a subscribed connection
 * cannot also serve ordinary commands. The two queues share one mutex, which is not held during
 * network calls, so callers do not wait for Redis.
 */
#include "realtime/server/cluster/RedisChatRelay.h"

#include <poll.h>

#include <chrono>

#include <hiredis.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "realtime/protocol/Codec.h"
#include "realtime/server/cluster/DirectoryKeys.h"

namespace realtime {
namespace {

constexpr auto RelayRetryInterval = std::chrono::milliseconds(500);
// Bounds each wait for the socket, and so how long the listener takes to notice m_stop on a quiet
// connection.
constexpr int ListenPollMs = 100;
// The second number is in microseconds: half a second to connect.
constexpr timeval RelayConnectTimeout{0, 500'000};
constexpr timeval RelayCommandTimeout{1, 0};

// Returns a connection the caller must free, or null. hiredis reports most failures through err on
// a context that still has to be freed, hence the two checks.
redisContext* ConnectTo(const HostPort& address) {
    redisContext* redis = redisConnectWithTimeout(address.host.c_str(), address.port, RelayConnectTimeout);
    if (redis && !redis->err) {
        redisSetTimeout(redis, RelayCommandTimeout);
        return redis;
    }
    if (redis) redisFree(redis);
    return nullptr;
}

std::shared_ptr<spdlog::logger> OrChatRelayLogger(std::shared_ptr<spdlog::logger> logger) {
    if (logger) return logger;
    return std::make_shared<spdlog::logger>("hv-chat-relay", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
}

}  // namespace

// The threads use the other members as soon as they start, so they are declared last in the class
// and thus built last.
RedisChatRelay::RedisChatRelay(HostPort address, std::string serverId, std::shared_ptr<spdlog::logger> logger)
        : m_address(std::move(address)), m_serverId(std::move(serverId)), m_log(OrChatRelayLogger(std::move(logger))),
          m_publisher([this] { RunPublisher(); }), m_listener([this] { RunListener(); }) {}

// The publisher wakes by the notification or, at the latest, when its timed wait ends; the
// listener sees the flag between its waits. Messages still queued are not sent.
RedisChatRelay::~RedisChatRelay() {
    m_stop = true;
    m_wake.notify_all();
    m_publisher.join();
    m_listener.join();
}

// Application "1.0" and channel "global" give "hv:chat:3:1.0global".
std::string RedisChatRelay::RedisChannel(const std::string& appVersion, const std::string& channel) {
    return DirectoryKeys::ChatChannel(DirectoryKeys::Prefixed(appVersion) + channel);
}

std::string RedisChatRelay::Payload(const std::string& origin, const std::string& channel, const std::string& sender,
                                    const Value& message) {
    ChatEntry entry;
    entry.sender = sender;
    entry.message = message;
    auto frame = EncodeMessage(AnyMessage(ChatMessages{channel, {std::move(entry)}}));
    // An empty string stands for failure and cannot be mistaken for a payload, which begins with
    // at least "0:".
    if (!frame) return {};
    return DirectoryKeys::Prefixed(origin) + std::string(frame->begin(), frame->end());
}

bool RedisChatRelay::ReadPayload(const std::string& redisChannel, const std::string& payload, const std::string& self,
                                 RelayedChat& out) {
    std::string_view name = redisChannel;
    if (name.substr(0, DirectoryKeys::ChatPrefix.size()) != DirectoryKeys::ChatPrefix) return false;
    name.remove_prefix(DirectoryKeys::ChatPrefix.size());
    std::string appVersion;
    if (!DirectoryKeys::TakePrefixed(name, appVersion)) return false;
    std::string_view body = payload;
    std::string origin;
    // Redis delivers our own publications to our pattern subscription too; the origin in front
    // lets them be dropped before the frame is decoded.
    if (!DirectoryKeys::TakePrefixed(body, origin) || origin == self) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(body.data());
    auto decoded = DecodeMessage(std::span<const uint8_t>(bytes, body.size()));
    if (!decoded) return false;
    auto* messages = std::get_if<ChatMessages>(&*decoded);
    // What is left of the Redis channel after the application version must match the channel
    // inside the frame, so a message cannot surface in a channel other than the one it was
    // published on.
    if (!messages || messages->entries.size() != 1 || messages->channel != name) return false;
    out.appVersion = std::move(appVersion);
    out.channel = std::move(messages->channel);
    out.sender = std::move(messages->entries[0].sender);
    out.message = std::move(messages->entries[0].message);
    return true;
}

void RedisChatRelay::Publish(const std::string& appVersion, const std::string& channel, const std::string& sender,
                             const Value& message) {
    // Encoding happens before the lock is taken, so a large message does not hold up the two
    // threads.
    std::string payload = Payload(m_serverId, channel, sender, message);
    if (payload.empty()) return;
    {
        std::lock_guard lock(m_mutex);
        m_outgoing.emplace_back(RedisChannel(appVersion, channel), std::move(payload));
    }
    m_wake.notify_all();
}

std::vector<RelayedChat> RedisChatRelay::TakeIncoming() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_incoming, {});
}

void RedisChatRelay::RunPublisher() {
    redisContext* redis = nullptr;
    bool outage = false;
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        // The wait also ends with an empty queue after RelayRetryInterval, so a lost connection is
        // tried again before the next message needs it.
        m_wake.wait_for(lock, RelayRetryInterval, [this] { return m_stop || !m_outgoing.empty(); });
        if (m_stop) break;
        // The batch leaves the queue before the connection is tried. During an outage it is
        // dropped, so the queue does not grow and old chat is not sent late.
        auto outgoing = std::exchange(m_outgoing, {});
        lock.unlock();
        if (!redis) redis = ConnectTo(m_address);
        if (!redis) {
            if (!outage)
                m_log->warn("chat relay: redis://{} unreachable; messages stay on this server", m_address.ToString());
            outage = true;
        } else {
            outage = false;
            for (const auto& [channel, payload] : outgoing) {
                // %b takes a pointer and a size, so zero bytes inside the frame survive, which %s
                // would cut off.
                void* reply = redisCommand(redis, "PUBLISH %b %b", channel.data(), channel.size(), payload.data(),
                                           payload.size());
                // Null means the connection itself failed, and hiredis cannot use such a context
                // again. The rest of the batch is given up, and setting outage keeps a failed
                // reconnect from warning a second time.
                if (!reply) {
                    m_log->warn("chat relay: publishing failed ({}); retrying", redis->errstr);
                    redisFree(redis);
                    redis = nullptr;
                    outage = true;
                    break;
                }
                freeReplyObject(reply);
            }
        }
        lock.lock();
    }
    lock.unlock();
    if (redis) redisFree(redis);
}

void RedisChatRelay::RunListener() {
    redisContext* redis = nullptr;
    bool outage = false;
    while (!m_stop) {
        if (!redis) {
            redis = ConnectTo(m_address);
            void* reply = redis ? redisCommand(redis, "PSUBSCRIBE %s", std::string(DirectoryKeys::ChatPattern).c_str())
                                : nullptr;
            if (!reply) {
                if (!outage) m_log->warn("chat relay: cannot listen on redis://{}; retrying", m_address.ToString());
                outage = true;
                if (redis) redisFree(redis);
                redis = nullptr;
                // Keeps an unreachable Redis from turning this loop into a busy one; a stop during
                // the sleep is seen when it ends.
                std::this_thread::sleep_for(RelayRetryInterval);
                continue;
            }
            freeReplyObject(reply);
            outage = false;
        }
        // Replies already read come first; otherwise wait a little for the socket, so a stop is seen.
        void* reply = nullptr;
        // Looks at bytes already buffered and does not touch the socket. redisGetReply would block
        // here, and its command timeout would turn a mere silence into a connection error.
        if (redisGetReplyFromReader(redis, &reply) != REDIS_OK) {
            redisFree(redis);
            redis = nullptr;
            continue;
        }
        if (!reply) {
            pollfd wait{redis->fd, POLLIN, 0};
            // A timeout or an interrupted wait just goes round again, past the check of m_stop.
            if (::poll(&wait, 1, ListenPollMs) <= 0) continue;
            // One read may bring several messages or part of one; the reader gives them out on the
            // next rounds and keeps an unfinished one until its rest arrives.
            if (redisBufferRead(redis) != REDIS_OK) {
                m_log->warn("chat relay: the listening connection was lost; retrying");
                redisFree(redis);
                redis = nullptr;
            }
            continue;
        }
        auto* message = static_cast<redisReply*>(reply);
        // ["pmessage", pattern, channel, payload]
        if (message->type == REDIS_REPLY_ARRAY && message->elements == 4 &&
            message->element[2]->type == REDIS_REPLY_STRING && message->element[3]->type == REDIS_REPLY_STRING) {
            RelayedChat relayed;
            if (ReadPayload(std::string(message->element[2]->str, message->element[2]->len),
                            std::string(message->element[3]->str, message->element[3]->len), m_serverId, relayed)) {
                std::lock_guard lock(m_mutex);
                m_incoming.push_back(std::move(relayed));
            }
        }
        freeReplyObject(reply);
    }
    if (redis) redisFree(redis);
}

}  // namespace realtime
