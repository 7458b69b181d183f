#pragma once
#include "engine/math/Vector3.h"
#include "realtime/scene/NetworkBehaviour.h"
#include "realtime/scene/NetworkStream.h"
#include "realtime/scene/TransformSmoothing.h"

namespace realtime {

/// Streams its transform (put it in the view's observed list): the controlling copy writes position,
/// optional velocity and rotation; the other copies move toward them every frame with the smoothers'
/// interpolation, extrapolation and teleport settings. Local space by default (a root's local pose is its
/// world pose). Both ends must use the same settings (the same template).
class NetworkTransformSmoother final : public NetworkBehaviour, public INetworkObservable {
public:
    PositionSmootherSettings positionSettings;
    RotationSmootherSettings rotationSettings;
    bool useLocalSpace = true;

    void OnNetworkSerialize(NetworkStream& stream, const MessageInfo& info) override;

    /// A record has been applied (copies keep their creation pose until then).
    bool hasReceived() const { return m_position.hasReceived() || m_rotation.hasReceived(); }
    const PositionSmoother& positionSmoother() const { return m_position; }
    const RotationSmoother& rotationSmoother() const { return m_rotation; }

protected:
    void Update() override;

private:
    engine::Vector3 CurrentPosition() const;

    PositionSmoother m_position;
    RotationSmoother m_rotation;
    // The writer's velocity estimate between its records.
    bool m_hasWritten = false;
    engine::Vector3 m_lastWrittenPosition = engine::Vector3::zero();
    double m_lastWrittenAt = 0.0;
};

}  // namespace realtime
