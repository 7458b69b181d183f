/*
 * Sends a transform's position, velocity and rotation from the controlling copy and eases the
 * other copies toward what arrives. OnNetworkSerialize runs with the stream and either writes the
 * current pose or feeds the two smoothers; Update then moves the transform a step per frame from
 * the smoothers' state.
 */
#include "realtime/scene/NetworkTransformSmoother.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "realtime/scene/NetworkSystem.h"

namespace realtime {

engine::Vector3 NetworkTransformSmoother::CurrentPosition() const {
    return useLocalSpace ? transform().localPosition() : transform().position();
}

void NetworkTransformSmoother::OnNetworkSerialize(NetworkStream& stream, const MessageInfo& info) {
    // Reapplied on each use because the settings are public fields that may change at any time.
    m_position.setSettings(positionSettings);
    m_rotation.setSettings(rotationSettings);
    if (stream.isWriting()) {
        const engine::Vector3 position = CurrentPosition();
        engine::Vector3 velocity = engine::Vector3::zero();
        const double elapsed = info.sentServerTime - m_lastWrittenAt;
        // Velocity is the mean since the previous record: 2 units in 0.1 s gives 20 units per
        // second. It stays zero for the first record and for nearly equal send times, where the
        // division would blow up.
        if (m_hasWritten && elapsed > 1e-4) velocity = (position - m_lastWrittenPosition) / static_cast<float>(elapsed);
        m_hasWritten = true;
        m_lastWrittenPosition = position;
        m_lastWrittenAt = info.sentServerTime;
        m_position.Write(stream, position, velocity);
        m_rotation.Write(stream, useLocalSpace ? transform().localRotation() : transform().rotation());
        return;
    }
    const NetworkSystem& network = world().System<NetworkSystem>();
    m_position.Read(stream, info, network.serverTime(), network.client().roundTripSeconds());
    m_rotation.Read(stream);
}

void NetworkTransformSmoother::Update() {
    // A locally controlled copy must not be pulled back toward poses received earlier.
    if (isMine() || !hasReceived()) return;
    m_position.setSettings(positionSettings);
    m_rotation.setSettings(rotationSettings);
    const float dt = engine::Time::deltaTime();
    const NetworkSystem& network = world().System<NetworkSystem>();
    if (m_position.hasReceived()) {
        const engine::Vector3 next = m_position.Smoothed(CurrentPosition(), dt, network.serverTime());
        if (useLocalSpace)
            transform().setLocalPosition(next);
        else
            transform().setPosition(next);
    }
    if (m_rotation.hasReceived()) {
        if (useLocalSpace)
            transform().setLocalRotation(m_rotation.Smoothed(transform().localRotation(), dt));
        else
            transform().setRotation(m_rotation.Smoothed(transform().rotation(), dt));
    }
}

}  // namespace realtime
