#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "realtime/server/cluster/RoomDirectory.h"
#include "realtime/transport/HostPort.h"

struct redisContext;

namespace spdlog {
class logger;
}

namespace realtime {

/// The directory on a Redis server (hiredis), worked on its own thread: calls queue requests and return;
/// the thread writes publications (keys with expiry), claims names with SET NX, reads the view after each
/// publication, and hands answers back. A lost connection is logged once, retried every half second, and
/// answers what comes meanwhile Unavailable. At destruction it takes this server out of the directory.
class RedisDirectory final : public RoomDirectory {
public:
    RedisDirectory(HostPort address, std::string serverId, uint32_t ttlMs, std::shared_ptr<spdlog::logger> logger);
    ~RedisDirectory() override;
    RedisDirectory(const RedisDirectory&) = delete;
    RedisDirectory& operator=(const RedisDirectory&) = delete;

    void Publish(DirectoryPublication publication) override;
    void Claim(uint64_t token, std::string roomNameKey) override;
    void Release(std::string roomNameKey) override;
    void LookUpUsers(uint64_t token, std::vector<std::string> userKeys) override;
    std::vector<ClaimOutcome> TakeClaimOutcomes() override;
    std::vector<UserLookup> TakeUserLookups() override;
    std::shared_ptr<const ClusterView> view() const override;

private:
    struct Request {
        enum class Kind : uint8_t { Claim, Release, LookUp } kind = Kind::Claim;
        uint64_t token = 0;
        std::vector<std::string> keys;
    };

    // ---- The directory thread ----
    void Run();
    void Work(std::deque<Request>& requests, std::optional<DirectoryPublication>& publication);
    bool EnsureConnected();
    void Disconnect(const char* what);
    /// Answers a claim or look-up the directory could not serve.
    void AnswerUnavailable(const Request& request);
    void DoClaim(const Request& request);
    void DoRelease(const Request& request);
    void DoLookUp(const Request& request);
    void WritePublication(const DirectoryPublication& publication);
    void ReadView();
    void Unregister();

    const HostPort m_address;
    const std::string m_serverId;
    const uint32_t m_ttlMs;
    std::shared_ptr<spdlog::logger> m_log;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::deque<Request> m_requests;
    std::optional<DirectoryPublication> m_publication;
    std::vector<ClaimOutcome> m_claimOutcomes;
    std::vector<UserLookup> m_userLookups;
    std::shared_ptr<const ClusterView> m_view;

    // The thread's own.
    redisContext* m_redis = nullptr;
    bool m_outage = false;
    uint64_t m_generation = 0;
    std::set<std::string> m_publishedUsers;
    std::vector<std::string> m_heldNames;

    std::thread m_thread;  // last: starts once everything above is in place
};

}  // namespace realtime
