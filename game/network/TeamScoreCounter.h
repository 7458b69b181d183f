#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/World.h"
#include "realtime/client/ClientListener.h"

namespace realtime {
class RoomClient;
}

namespace game {

/// Adds to integer room properties (the team scores) without losing increments when several clients score at
/// the same moment. Each increment is a compare-and-set on the value this client reads; one the room service
/// refuses (another write came first) is read again and sent again, so every increment counts exactly once.
/// Per key one write is on its way at a time; increments made meanwhile are added up and sent together once it
/// is applied.
///
/// The room client tells this client's own echo from another client's write of the same value by the write's
/// request id (OnPropertiesWriteApplied). The service may leave a refusal unanswered (a client refused very
/// often); the room client reports it once a later write of this client is answered, so a write with no echo
/// after StuckAfterSeconds is followed by a write that changes nothing (the key's value as read, on condition
/// that it still holds). One per world.
class TeamScoreCounter final : public engine::WorldSystem, private realtime::ClientListener {
public:
    explicit TeamScoreCounter(engine::World& world);
    ~TeamScoreCounter() override;
    TeamScoreCounter(const TeamScoreCounter&) = delete;
    TeamScoreCounter& operator=(const TeamScoreCounter&) = delete;

    /// How often one increment is sent again before it is given up (logged as an error).
    static constexpr int MaxAttempts = 64;
    /// How long a write may go without echo or refusal before a write that changes nothing makes the
    /// service's answer known, seconds of the network clock.
    static constexpr double StuckAfterSeconds = 2.0;

    /// Adds `delta` to the room's int under `key` (a missing key counts as 0; a value of another type is
    /// replaced, with a warning). False, logged, when the client is not in a room or the write is refused
    /// locally. The new value reads back once the room service has applied it.
    bool Add(std::string_view key, int32_t delta);

    /// Increments of `key` this client has not seen applied yet (waiting or on their way).
    int32_t unconfirmed(std::string_view key) const;
    /// Writes sent again after a refusal, in this world's life.
    uint64_t retries() const { return m_retries; }

    // engine::WorldSystem: after the network system (it services the client first each frame, and this goes
    // first at shutdown).
    int order() const override { return 1100; }
    void OnPhase(engine::FramePhase phase, float deltaTime) override;

private:
    struct InFlight {
        uint32_t requestId = 0;
        int32_t delta = 0;
        int attempts = 1;
        double sentAt = 0.0;  // network clock, s
    };
    struct KeyState {
        int32_t pending = 0;  // added here, not sent yet
        std::optional<InFlight> inFlight;
    };

    realtime::RoomClient& Client();
    double Now() const;
    bool SendNext(const std::string& key, int attempts);
    void Requeue(const std::string& key, int32_t delta, int attempts, const std::string& why);

    // realtime::ClientListener
    void OnPropertiesWriteApplied(uint32_t requestId, int32_t targetActor) override;
    void OnPropertiesWriteFailed(const realtime::PropertyWriteFailure& failure) override;
    void OnJoinedRoom() override { m_keys.clear(); }
    void OnLeftRoom() override { m_keys.clear(); }
    void OnDisconnected(realtime::ClientDisconnectCause) override { m_keys.clear(); }

    engine::World& m_world;
    std::map<std::string, KeyState, std::less<>> m_keys;
    uint64_t m_retries = 0;
};

}  // namespace game
