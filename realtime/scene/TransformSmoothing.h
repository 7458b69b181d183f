#pragma once
// Smoothing of streamed positions and rotations on the copies of a view: the owner writes its pose into each
// record, every copy moves its own pose toward the last one received.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "realtime/scene/NetworkStream.h"

namespace realtime {

/// How a copy moves toward the received position.
enum class PositionInterpolation : uint8_t {
    None,            // jump to it
    MoveTowards,     // at moveTowardsSpeed
    Lerp,            // a share lerpSpeed * dt of the remaining distance per frame
    EstimatedSpeed,  // at the speed the last two records imply
};
const char* ToString(PositionInterpolation mode);

/// Where the received position is assumed to be by now.
enum class PositionExtrapolation : uint8_t {
    None,                  // where it was when sent
    SynchronizedVelocity,  // moved on with the velocity sent with it (needs synchronizeVelocity)
    EstimatedSpeed,        // moved on with the velocity the last two records imply
};
const char* ToString(PositionExtrapolation mode);

enum class RotationInterpolation : uint8_t {
    None,           // jump to it
    RotateTowards,  // at rotateTowardsSpeed
    Lerp,           // a share lerpSpeed * dt of the remaining angle per frame
};
const char* ToString(RotationInterpolation mode);

struct PositionSmootherSettings {
    bool synchronize = true;
    /// Also stream a velocity (m/s) with the position.
    bool synchronizeVelocity = false;
    PositionInterpolation interpolation = PositionInterpolation::EstimatedSpeed;
    float moveTowardsSpeed = 5.0f;  // m/s
    float lerpSpeed = 10.0f;        // 1/s
    PositionExtrapolation extrapolation = PositionExtrapolation::None;
    float maxExtrapolationSeconds = 0.5f;  // s, the longest a position is carried forward
    /// A copy farther than this from the target jumps to it, m; 0: never.
    float teleportDistance = 0.0f;

    /// Each problem as "field = value: rule"; empty when usable.
    std::vector<std::string> Validate() const;
};

struct RotationSmootherSettings {
    bool synchronize = true;
    RotationInterpolation interpolation = RotationInterpolation::RotateTowards;
    float rotateTowardsSpeed = 360.0f;  // degrees/s
    float lerpSpeed = 10.0f;            // 1/s

    std::vector<std::string> Validate() const;
};

/// Streams one position: Write on the owner, Read on copies, Smoothed each frame on copies. Values in the
/// record: position (Vector3), then velocity (Vector3) when synchronizeVelocity; nothing when not
/// synchronising. Both ends must use the same settings.
class PositionSmoother {
public:
    explicit PositionSmoother(PositionSmootherSettings settings = {}) : m_settings(settings) {}

    const PositionSmootherSettings& settings() const { return m_settings; }
    void setSettings(const PositionSmootherSettings& settings) { m_settings = settings; }

    void Write(NetworkStream& stream, const engine::Vector3& position,
               const engine::Vector3& velocity = engine::Vector3::zero()) const;
    /// Reads a record. serverNow: the local estimate of the server clock; roundTripSeconds: stands in for
    /// the send time when the record has none.
    void Read(NetworkStream& stream, const MessageInfo& info, double serverNow, double roundTripSeconds);
    /// The position a copy shows this frame, from where it is now, s and server time.
    engine::Vector3 Smoothed(const engine::Vector3& current, float deltaTime, double serverNow) const;
    /// The received position carried forward to serverNow by the extrapolation mode.
    engine::Vector3 Target(double serverNow) const;

    /// A record has been read since creation (or Reset).
    bool hasReceived() const { return m_received; }
    engine::Vector3 networkPosition() const { return m_position; }
    /// The velocity sent with the last record, or the one the last two imply, m/s.
    engine::Vector3 networkVelocity() const;
    engine::Vector3 estimatedVelocity() const { return m_estimatedVelocity; }
    void Reset();

private:
    PositionSmootherSettings m_settings;
    bool m_received = false;
    bool m_hasPrevious = false;
    engine::Vector3 m_position = engine::Vector3::zero();
    engine::Vector3 m_sentVelocity = engine::Vector3::zero();
    engine::Vector3 m_estimatedVelocity = engine::Vector3::zero();
    double m_sentAt = 0.0;  // server time the record was sent
};

/// Streams one rotation (Quaternion) like PositionSmoother.
class RotationSmoother {
public:
    explicit RotationSmoother(RotationSmootherSettings settings = {}) : m_settings(settings) {}

    const RotationSmootherSettings& settings() const { return m_settings; }
    void setSettings(const RotationSmootherSettings& settings) { m_settings = settings; }

    void Write(NetworkStream& stream, const engine::Quaternion& rotation) const;
    void Read(NetworkStream& stream);
    engine::Quaternion Smoothed(const engine::Quaternion& current, float deltaTime) const;

    bool hasReceived() const { return m_received; }
    engine::Quaternion networkRotation() const { return m_rotation; }
    void Reset();

private:
    RotationSmootherSettings m_settings;
    bool m_received = false;
    engine::Quaternion m_rotation = engine::Quaternion::identity();
};

}  // namespace realtime
