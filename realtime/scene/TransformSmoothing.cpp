/*
 * Turns position and rotation records that arrive at intervals into steady motion between them.
 * The sending side calls Write; a copy calls Read for a record, which stores the newest valid
 * state, and then Smoothed with its current pose and the frame time to get the next pose. Smoothed
 * changes nothing in the smoother, so the caller must apply the result and pass it in again. Both
 * sides need the same synchronize settings, because these decide which values are in the stream.
 */
#include "realtime/scene/TransformSmoothing.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace realtime {

// The switches here have no default, so a compiler can warn about an enumerator without a name; a
// value outside the enum gives "?".
const char* ToString(PositionInterpolation mode) {
    switch (mode) {
    case PositionInterpolation::None: return "None";
    case PositionInterpolation::MoveTowards: return "MoveTowards";
    case PositionInterpolation::Lerp: return "Lerp";
    case PositionInterpolation::EstimatedSpeed: return "EstimatedSpeed";
    }
    return "?";
}

const char* ToString(PositionExtrapolation mode) {
    switch (mode) {
    case PositionExtrapolation::None: return "None";
    case PositionExtrapolation::SynchronizedVelocity: return "SynchronizedVelocity";
    case PositionExtrapolation::EstimatedSpeed: return "EstimatedSpeed";
    }
    return "?";
}

const char* ToString(RotationInterpolation mode) {
    switch (mode) {
    case RotationInterpolation::None: return "None";
    case RotationInterpolation::RotateTowards: return "RotateTowards";
    case RotationInterpolation::Lerp: return "Lerp";
    }
    return "?";
}

namespace {
// NaN and infinity are reported too. Zero is allowed where it has a use: a maxExtrapolationSeconds
// of 0 stops prediction, and a teleportDistance of 0 turns the jump off.
void CheckPositive(std::vector<std::string>& problems, const char* field, float value, bool allowZero) {
    if (!std::isfinite(value) || value < 0.0f || (!allowZero && value == 0.0f))
        problems.push_back(fmt::format("{} = {}: must be {}", field, value, allowZero ? ">= 0" : "> 0"));
}
bool IsFinite(const engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

std::vector<std::string> PositionSmootherSettings::Validate() const {
    std::vector<std::string> problems;
    CheckPositive(problems, "moveTowardsSpeed", moveTowardsSpeed, false);
    CheckPositive(problems, "lerpSpeed", lerpSpeed, false);
    CheckPositive(problems, "maxExtrapolationSeconds", maxExtrapolationSeconds, true);
    CheckPositive(problems, "teleportDistance", teleportDistance, true);
    // Without a velocity in the stream the sent velocity stays zero, and the target would never
    // run ahead of the last position.
    if (extrapolation == PositionExtrapolation::SynchronizedVelocity && !synchronizeVelocity)
        problems.push_back("extrapolation = SynchronizedVelocity: needs synchronizeVelocity");
    return problems;
}

std::vector<std::string> RotationSmootherSettings::Validate() const {
    std::vector<std::string> problems;
    CheckPositive(problems, "rotateTowardsSpeed", rotateTowardsSpeed, false);
    CheckPositive(problems, "lerpSpeed", lerpSpeed, false);
    return problems;
}

// ---------------------------------------------------------------------------------------------- position

void PositionSmoother::Write(NetworkStream& stream, const engine::Vector3& position,
                             const engine::Vector3& velocity) const {
    // Read takes the values in this same order, position first and then velocity.
    if (!m_settings.synchronize) return;
    stream.Send(position);
    if (m_settings.synchronizeVelocity) stream.Send(velocity);
}

void PositionSmoother::Read(NetworkStream& stream, const MessageInfo& info, double serverNow, double roundTripSeconds) {
    if (!m_settings.synchronize) return;
    // Both values are taken before either is checked, so a position that is not finite does not
    // leave its velocity behind for the next reader of the stream.
    const std::optional<engine::Vector3> position = stream.TryReceive<engine::Vector3>();
    std::optional<engine::Vector3> velocity;
    if (m_settings.synchronizeVelocity) velocity = stream.TryReceive<engine::Vector3>();
    if (!position || !IsFinite(*position) || (m_settings.synchronizeVelocity && (!velocity || !IsFinite(*velocity))))
        return;
    // Without a send time, half the round trip stands for the way here: at 50.0 with a round trip
    // of 0.1 s the record counts as sent at 49.95.
    const double sentAt = info.sentServerTime > 0.0 ? info.sentServerTime : serverNow - roundTripSeconds * 0.5;
    if (m_received) {
        const double elapsed = sentAt - m_sentAt;
        // Records with equal or reversed times give no usable speed, so the earlier estimate
        // stays. Otherwise 0.5 units in 0.1 s gives 5 units per second. This has to run before the
        // stored position and time are overwritten.
        if (elapsed > 1e-4) {
            m_estimatedVelocity = (*position - m_position) / static_cast<float>(elapsed);
            m_hasPrevious = true;
        }
    }
    m_position = *position;
    m_sentVelocity = velocity.value_or(engine::Vector3::zero());
    m_sentAt = sentAt;
    m_received = true;
}

engine::Vector3 PositionSmoother::networkVelocity() const {
    return m_settings.synchronizeVelocity ? m_sentVelocity : m_estimatedVelocity;
}

engine::Vector3 PositionSmoother::Target(double serverNow) const {
    // A record sent at 10.0 has a lag of 0.2 at 10.2, so a speed of 5 puts the target 1 unit
    // ahead. At 12.0, a limit of 0.5 s holds it at 2.5 units. The lower bound keeps a clock that
    // runs behind from pulling the target backwards. The limit must not be negative, which
    // Validate reports.
    const float lag =
            static_cast<float>(std::clamp(serverNow - m_sentAt, 0.0, double(m_settings.maxExtrapolationSeconds)));
    switch (m_settings.extrapolation) {
    case PositionExtrapolation::None: return m_position;
    case PositionExtrapolation::SynchronizedVelocity: return m_position + m_sentVelocity * lag;
    case PositionExtrapolation::EstimatedSpeed: return m_position + m_estimatedVelocity * lag;
    }
    return m_position;
}

engine::Vector3 PositionSmoother::Smoothed(const engine::Vector3& current, float deltaTime, double serverNow) const {
    // Before the first record there is no target, and the object stays where it is.
    if (!m_received) return current;
    const engine::Vector3 target = Target(serverNow);
    const float dt = std::max(deltaTime, 0.0f);
    // Measured to the extrapolated target, and ahead of the modes, so a large gap is jumped in
    // each of them.
    if (m_settings.teleportDistance > 0.0f && engine::Vector3::Distance(current, target) > m_settings.teleportDistance)
        return target;
    switch (m_settings.interpolation) {
    case PositionInterpolation::None: return target;
    case PositionInterpolation::MoveTowards:
        return engine::Vector3::MoveTowards(current, target, m_settings.moveTowardsSpeed * dt);
    // Covers a share of the remaining gap: lerpSpeed 10 at 0.02 s gives 0.2, so the motion slows
    // as it nears the target.
    case PositionInterpolation::Lerp: return engine::Vector3::Lerp(current, target, m_settings.lerpSpeed * dt);
    case PositionInterpolation::EstimatedSpeed: {
        // Until two records have arrived there is no speed to go by: jump.
        if (!m_hasPrevious) return target;
        const float speed = std::max(networkVelocity().magnitude(), 0.0f);
        // A copy left behind (a stop, a lost record) still closes in.
        const float catchUp = engine::Vector3::Distance(current, target) * m_settings.lerpSpeed;
        // With lerpSpeed 10 and a speed of 2, a gap of 5 gives a catch-up speed of 5, which wins;
        // at a gap of 1 it is 1, and the object's own speed of 2 is used.
        return engine::Vector3::MoveTowards(current, target, std::max(speed, catchUp * 0.1f) * dt);
    }
    }
    return target;
}

// Clearing m_received also keeps the next record from being measured against the old position,
// which would give a false speed. The settings stay.
void PositionSmoother::Reset() {
    m_received = false;
    m_hasPrevious = false;
    m_position = m_sentVelocity = m_estimatedVelocity = engine::Vector3::zero();
    m_sentAt = 0.0;
}

// ---------------------------------------------------------------------------------------------- rotation

void RotationSmoother::Write(NetworkStream& stream, const engine::Quaternion& rotation) const {
    if (m_settings.synchronize) stream.Send(rotation);
}

void RotationSmoother::Read(NetworkStream& stream) {
    if (!m_settings.synchronize) return;
    const std::optional<engine::Quaternion> rotation = stream.TryReceive<engine::Quaternion>();
    // This and the checks below return without touching the stored rotation, so a bad record
    // leaves the last good target in place.
    if (!rotation) return;
    const engine::Quaternion q = *rotation;
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) return;
    const float norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A quaternion of almost no length describes no rotation and cannot be normalized.
    if (norm < 1e-6f) return;
    m_rotation = engine::Quaternion::Normalize(q);
    m_received = true;
}

// Unlike positions, rotations are not predicted: the target is the last one received.
engine::Quaternion RotationSmoother::Smoothed(const engine::Quaternion& current, float deltaTime) const {
    if (!m_received) return current;
    const float dt = std::max(deltaTime, 0.0f);
    switch (m_settings.interpolation) {
    case RotationInterpolation::None: return m_rotation;
    case RotationInterpolation::RotateTowards:
        return engine::Quaternion::RotateTowards(current, m_rotation, m_settings.rotateTowardsSpeed * dt);
    // The speed again sets a share of the remaining angle, whereas RotateTowards above takes a
    // fixed step.
    case RotationInterpolation::Lerp: return engine::Quaternion::Slerp(current, m_rotation, m_settings.lerpSpeed * dt);
    }
    return m_rotation;
}

void RotationSmoother::Reset() {
    // Smoothed returns the current rotation again until a new record arrives, so the identity set
    // here is not shown.
    m_received = false;
    m_rotation = engine::Quaternion::identity();
}

}  // namespace realtime
