/*
 * Keeps a small state machine per property key. Add collects increments in `pending`; SendNext
 * turns them into one conditional write and moves them to `inFlight`. The listener callbacks
 * finish the cycle: an applied write releases the key and sends what has gathered since, a refused
 * one goes through Requeue and is sent again on a freshly read value. OnPhase nudges writes that
 * have waited too long for an answer. The state belongs to one stay in a room, so joining, leaving
 * and disconnecting clear it.
 */
#include "game/network/TeamScoreCounter.h"

#include <algorithm>
#include <limits>

#include "engine/core/Debug.h"
#include "game/network/PropertyReaders.h"
#include "realtime/scene/NetworkSystem.h"

namespace game {

namespace {

// Adds in 64 bits and clamps, since signed 32-bit overflow is undefined: 2147483647 + 5 gives
// 2147483647.
int32_t SaturatingAdd(int32_t a, int32_t b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(
            std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

TeamScoreCounter::TeamScoreCounter(engine::World& world) : m_world(world) {}

// The client holds a pointer to this listener, so it has to be removed before the object dies. The
// network system may be absent by then, hence FindSystem and the null check.
TeamScoreCounter::~TeamScoreCounter() {
    if (auto* system = m_world.FindSystem<realtime::NetworkSystem>()) system->client().RemoveListener(this);
}

realtime::RoomClient& TeamScoreCounter::Client() {
    realtime::RoomClient& client = m_world.System<realtime::NetworkSystem>().client();
    // The world's client is replaced by a new network configuration; adding again is a no-op otherwise.
    client.AddListener(this);
    return client;
}

double TeamScoreCounter::Now() const {
    const auto* system = m_world.FindSystem<realtime::NetworkSystem>();
    return system ? system->now() : 0.0;
}

int32_t TeamScoreCounter::unconfirmed(std::string_view key) const {
    const auto it = m_keys.find(key);
    if (it == m_keys.end()) return 0;
    // With 3 pending and 5 on their way the result is 8. SendNext clears `pending` when it fills
    // `inFlight`, so nothing is counted twice.
    return SaturatingAdd(it->second.pending, it->second.inFlight ? it->second.inFlight->delta : 0);
}

// True means accepted, not applied: it is also returned when the increment only waits behind a
// write already on its way.
bool TeamScoreCounter::Add(std::string_view key, int32_t delta) {
    if (!Client().inRoom()) {
        engine::Debug::LogWarningFormat("Team score: cannot add {} to \"{}\" outside a room", delta, key);
        return false;
    }
    KeyState& state = m_keys[std::string(key)];
    state.pending = SaturatingAdd(state.pending, delta);
    if (state.inFlight) return true;  // sent together once the write on its way is applied
    return SendNext(std::string(key), 1);
}

// Must be called only while the key has no write in flight, because `inFlight` is overwritten
// here; Add, Requeue and OnPropertiesWriteApplied each make sure of that first.
bool TeamScoreCounter::SendNext(const std::string& key, int attempts) {
    KeyState& state = m_keys[key];
    realtime::RoomClient& client = Client();
    if (!client.inRoom()) return false;
    const realtime::HashKey hashKey(key);
    int32_t base = 0;
    realtime::Value expected;  // nil: the key must still be absent
    if (const realtime::Value* value = client.currentRoom().customProperties().Find(hashKey)) {
        // The value is copied whole, whatever its type, so the condition matches exactly what was
        // read even when counting starts from 0.
        expected = *value;
        if (const int32_t* number = value->TryGet<int32_t>())
            base = *number;
        else
            WarnRefusedValue("Team score", key, *value, "not an Int32; counted from 0");
    }
    InFlight write;
    write.delta = state.pending;
    write.attempts = attempts;
    write.sentAt = Now();
    realtime::Hashtable properties;
    // With 12 in the room and 3 pending, this writes 15 on condition that 12 still stands. If
    // another client makes it 13 first, the write is refused and the next try writes 16 on
    // condition of 13.
    properties.Set(hashKey, realtime::Value(SaturatingAdd(base, state.pending)));
    realtime::Hashtable condition;
    condition.Set(hashKey, std::move(expected));
    const realtime::Result<uint32_t> sent = client.SetRoomProperties(properties, condition);
    if (!sent) {
        engine::Debug::LogErrorFormat("Team score: adding {} to \"{}\" was refused: {}", state.pending, key,
                                      sent.error().ToString());
        // A local refusal drops the increment, so it is not sent along with a later Add.
        state.pending = 0;
        return false;
    }
    write.requestId = *sent;
    state.pending = 0;
    state.inFlight = std::move(write);
    return true;
}

void TeamScoreCounter::OnPropertiesWriteApplied(uint32_t requestId, int32_t targetActor) {
    if (targetActor != 0) return;
    for (auto& [key, state] : m_keys) {
        // The request id of an OnPhase probe is not stored, so the probe's own echo matches no key
        // and leaves the state alone.
        if (!state.inFlight || state.inFlight->requestId != requestId) continue;
        state.inFlight.reset();  // our own echo: applied
        // The gathered increments form a new write, so their attempt count starts again at 1.
        if (state.pending != 0) SendNext(key, 1);
        return;
    }
}

void TeamScoreCounter::OnPropertiesWriteFailed(const realtime::PropertyWriteFailure& failure) {
    if (failure.targetActor != 0) return;
    for (auto& [key, state] : m_keys)
        if (state.inFlight && state.inFlight->requestId == failure.requestId) {
            // Copied before the reset, which destroys the original; Requeue needs the key free to
            // send at once.
            const InFlight refused = *state.inFlight;
            state.inFlight.reset();
            Requeue(key, refused.delta, refused.attempts, failure.message);
            return;
        }
}

void TeamScoreCounter::Requeue(const std::string& key, int32_t delta, int attempts, const std::string& why) {
    // A refused write changed nothing anywhere, so its increment is simply added again.
    if (attempts >= MaxAttempts) {
        engine::Debug::LogErrorFormat("Team score: adding {} to \"{}\" given up after {} attempts: {}", delta, key,
                                      attempts, why);
        return;
    }
    // A refusal of attempt 63 leads to attempt 64; a refusal of attempt 64 has already returned
    // above.
    ++m_retries;
    KeyState& state = m_keys[key];
    // The refused amount joins whatever gathered meanwhile: 5 refused and 2 pending go out as one
    // write of 7, under the raised attempt count.
    state.pending = SaturatingAdd(state.pending, delta);
    if (!state.inFlight) SendNext(key, attempts + 1);
}

void TeamScoreCounter::OnPhase(engine::FramePhase phase, float deltaTime) {
    (void)deltaTime;
    if (phase != engine::FramePhase::EarlyUpdate || m_keys.empty()) return;
    const double now = Now();
    for (auto& [key, state] : m_keys) {
        if (!state.inFlight || now - state.inFlight->sentAt < StuckAfterSeconds) continue;
        realtime::RoomClient& client = Client();
        // While the message queue stands still no probe is sent. sentAt stays old, so the probe
        // follows on the first EarlyUpdate after the queue runs again.
        if (!client.inRoom() || !client.isMessageQueueRunning()) continue;
        // A write is always answered (echo or refusal); the room client then reports an earlier write left
        // unanswered. This one writes the value as read on condition that it still holds, so it changes nothing.
        const realtime::HashKey hashKey(key);
        const realtime::Value* value = client.currentRoom().customProperties().Find(hashKey);
        // One table serves as both new value and condition: 12 is written only over 12, and nil
        // only over an absent key.
        realtime::Hashtable probe;
        probe.Set(hashKey, value ? *value : realtime::Value());
        (void)client.SetRoomProperties(probe, probe);
        // Restarts the wait, which spaces probes for one key by at least StuckAfterSeconds. The
        // request id stays, so the original write can still be matched.
        state.inFlight->sentAt = now;
    }
}

}  // namespace game
