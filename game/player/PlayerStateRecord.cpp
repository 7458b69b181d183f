/*
 * Writes a player's state to the network stream and reads it back, refusing anything that breaks
 * the limits. Read takes the fields in the order Write sent them, checks them with the same
 * functions that are offered for single values, and returns the reason for a refusal.
 * PlayerSyncStats::Count turns such reasons into totals.
 */
#include "game/player/PlayerStateRecord.h"

#include <cmath>
#include <optional>

namespace game {

namespace {

bool Finite(const engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Keeps the first refusal: later checks only run while the record is still sound.
void Keep(SyncRejection& verdict, SyncRejection next) {
    if (verdict == SyncRejection::None) verdict = next;
}

}  // namespace

const char* ToString(SyncRejection reason) {
    switch (reason) {
    case SyncRejection::None: return "None";
    case SyncRejection::Malformed: return "Malformed";
    case SyncRejection::NotFinite: return "NotFinite";
    case SyncRejection::OutOfRange: return "OutOfRange";
    case SyncRejection::UnknownEnum: return "UnknownEnum";
    case SyncRejection::WrongSender: return "WrongSender";
    }
    return "?";
}

void PlayerSyncStats::Count(SyncRejection reason, bool isRecord) {
    // An accepted call is not counted; an accepted record is.
    if (reason == SyncRejection::None) {
        if (isRecord) ++recordsApplied;
        return;
    }
    // The enumerator's number is the index, so SyncRejectionCount must stay above the last one:
    // WrongSender is 5 and the array holds 6.
    ++byReason[static_cast<size_t>(reason)];
    ++(isRecord ? recordsRejected : callsRejected);
}

SyncRejection CheckPosition(const engine::Vector3& v, const PlayerSyncLimits& limits) {
    // This must come before the range test, because a NaN compares false with any limit and would
    // pass it.
    if (!Finite(v)) return SyncRejection::NotFinite;
    const float m = limits.maxCoordinate;
    // The limit holds per axis and is inclusive: with 10000, (9000, 9000, 0) passes although its
    // length is about 12728.
    if (std::fabs(v.x) > m || std::fabs(v.y) > m || std::fabs(v.z) > m) return SyncRejection::OutOfRange;
    return SyncRejection::None;
}

SyncRejection CheckVelocity(const engine::Vector3& v, float maxMagnitude) {
    if (!Finite(v)) return SyncRejection::NotFinite;
    // Here the length counts, not each axis: (80, 80, 0) is about 113 long and is refused at a
    // limit of 100.
    return v.magnitude() > maxMagnitude ? SyncRejection::OutOfRange : SyncRejection::None;
}

SyncRejection CheckRotation(engine::Quaternion& q) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return SyncRejection::NotFinite;
    const float norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A quaternion this short has no usable direction to scale to unit length. On a refusal q
    // keeps its received value.
    if (norm < 1e-3f) return SyncRejection::OutOfRange;
    q = engine::Quaternion::Normalize(q);
    return SyncRejection::None;
}

void PlayerStateRecord::Write(realtime::NetworkStream& stream, const realtime::PositionSmootherSettings& positionSync,
                              const realtime::RotationSmootherSettings& rotationSync) const {
    // Nothing in the stream marks which optional fields are present, so both ends need the same
    // synchronize settings; otherwise Read takes values from the wrong places.
    if (positionSync.synchronize) {
        stream.Send(position);
        if (positionSync.synchronizeVelocity) stream.Send(velocity);
    }
    if (rotationSync.synchronize) stream.Send(rotation);
    stream.Send(headPosition);
    stream.Send(headRotation);
    stream.Send(static_cast<int32_t>(state));
    stream.Send(grounded);
    stream.Send(weaponID);
    stream.Send(static_cast<int32_t>(fpState));
    stream.Send(velocity);
}

SyncRejection PlayerStateRecord::Read(realtime::NetworkStream& stream,
                                      const realtime::PositionSmootherSettings& positionSync,
                                      const realtime::RotationSmootherSettings& rotationSync,
                                      const PlayerSyncLimits& limits, PlayerStateRecord& out) {
    // Filled locally so that a refused record leaves the caller's `out` untouched.
    PlayerStateRecord r;
    std::optional<engine::Vector3> smootherVelocity;
    if (positionSync.synchronize) {
        r.position = stream.Receive<engine::Vector3>();
        // This copy of the velocity is checked but not stored; the record keeps the one sent last.
        if (positionSync.synchronizeVelocity) smootherVelocity = stream.Receive<engine::Vector3>();
    }
    if (rotationSync.synchronize) r.rotation = stream.Receive<engine::Quaternion>();
    r.headPosition = stream.Receive<engine::Vector3>();
    r.headRotation = stream.Receive<engine::Quaternion>();
    const int32_t state = stream.Receive<int32_t>();
    r.grounded = stream.Receive<bool>();
    r.weaponID = stream.Receive<int32_t>();
    const int32_t fpState = stream.Receive<int32_t>();
    r.velocity = stream.Receive<engine::Vector3>();
    // Left-over values are refused as well as missing ones, before any field is judged.
    if (stream.failed() || stream.remaining() > 0) return SyncRejection::Malformed;

    SyncRejection verdict = SyncRejection::None;
    // Arguments are evaluated before Keep is called, so the checks run even after a refusal, and
    // their order decides which reason is reported. A NaN position together with weapon 5000 gives
    // NotFinite, not OutOfRange.
    if (positionSync.synchronize) Keep(verdict, CheckPosition(r.position, limits));
    if (smootherVelocity) Keep(verdict, CheckVelocity(*smootherVelocity, limits.maxSpeed));
    if (rotationSync.synchronize) Keep(verdict, CheckRotation(r.rotation));
    Keep(verdict, CheckPosition(r.headPosition, limits));
    Keep(verdict, CheckRotation(r.headRotation));
    Keep(verdict, CheckVelocity(r.velocity, limits.maxSpeed));
    const std::optional<PlayerState> bodyState = PlayerStateFromInt(state);
    const std::optional<PlayerFPState> weaponState = PlayerFPStateFromInt(fpState);
    if (!bodyState || !weaponState) Keep(verdict, SyncRejection::UnknownEnum);
    // With the default weaponCount of 1024, -1 to 1023 pass.
    if (r.weaponID < -1 || r.weaponID >= limits.weaponCount) Keep(verdict, SyncRejection::OutOfRange);
    if (verdict != SyncRejection::None) return verdict;
    // Both optionals hold a value here, since an empty one has already led to the return above.
    r.state = *bodyState;
    r.fpState = *weaponState;
    out = r;
    return SyncRejection::None;
}

}  // namespace game
