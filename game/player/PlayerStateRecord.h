#pragma once
#include <array>
#include <cstdint>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "game/core/Enums.h"
#include "realtime/scene/NetworkStream.h"
#include "realtime/scene/TransformSmoothing.h"

namespace game {

/// Why a value received from another client was refused.
enum class SyncRejection : uint8_t {
    None,
    Malformed,    // a value is missing or of another type
    NotFinite,    // NaN or infinite
    OutOfRange,   // a position, speed, spread or weapon identifier beyond its limit; a zero quaternion
    UnknownEnum,  // a number outside its enumeration
    WrongSender,  // sent by a client that does not own the body
};
const char* ToString(SyncRejection reason);
inline constexpr size_t SyncRejectionCount = 6;

/// The bounds a received value must keep.
struct PlayerSyncLimits {
    float maxCoordinate = 10000.0f;  // m, each coordinate of a position
    float maxSpeed = 100.0f;         // m/s, a body's velocity
    float maxAngularSpeed = 200.0f;  // rad/s, a thrown projectile's spin
    float maxSpread = 180.0f;        // degrees
    int32_t weaponCount = 1024;      // identifiers 0..weaponCount-1 are weapons; -1 is none
};

/// Counts of what one body's copy took and refused from the network.
struct PlayerSyncStats {
    uint64_t recordsApplied = 0;
    uint64_t recordsRejected = 0;
    uint64_t callsRejected = 0;
    std::array<uint64_t, SyncRejectionCount> byReason{};

    uint64_t rejected(SyncRejection reason) const { return byReason[static_cast<size_t>(reason)]; }
    void Count(SyncRejection reason, bool isRecord);
};

/// One record of a player's state stream, in wire order: position [and velocity for the smoother], rotation
/// (each present as the smoother settings say), head target position and rotation in world space, body state,
/// grounded flag, weapon identifier (-1: none), weapon state, velocity.
struct PlayerStateRecord {
    engine::Vector3 position = engine::Vector3::zero();
    engine::Quaternion rotation = engine::Quaternion::identity();
    engine::Vector3 headPosition = engine::Vector3::zero();
    engine::Quaternion headRotation = engine::Quaternion::identity();
    PlayerState state = PlayerState::Idle;
    bool grounded = true;
    int32_t weaponID = -1;
    PlayerFPState fpState = PlayerFPState::Idle;
    engine::Vector3 velocity = engine::Vector3::zero();

    void Write(realtime::NetworkStream& stream, const realtime::PositionSmootherSettings& position,
               const realtime::RotationSmootherSettings& rotation) const;
    /// Reads and checks a whole record; `out` holds it (quaternions normalised) only when None is returned.
    static SyncRejection Read(realtime::NetworkStream& stream, const realtime::PositionSmootherSettings& position,
                              const realtime::RotationSmootherSettings& rotation, const PlayerSyncLimits& limits,
                              PlayerStateRecord& out);
};

/// Checks of single received values, shared by the stream and the remote calls.
SyncRejection CheckPosition(const engine::Vector3& v, const PlayerSyncLimits& limits);
SyncRejection CheckVelocity(const engine::Vector3& v, float maxMagnitude);
/// Normalises `q`; refuses non-finite and near-zero quaternions.
SyncRejection CheckRotation(engine::Quaternion& q);

}  // namespace game
