#pragma once
#include <cstdint>

#include "realtime/scene/SceneContext.h"

namespace realtime {

/// The state streams of one world: every serialization tick each locally controlled view with observed
/// components writes one record; copies apply records in order and drop older ones.
class StateStreams {
public:
    explicit StateStreams(SceneContext scene) : m_scene(scene) {}

    /// Sends the records due at `now` (seconds) at `perSecond` records per second; a late tick does not burst.
    void Tick(double now, int perSecond);
    /// A StateStream event from the room.
    void Handle(const EventData& event);
    /// Forgets what was sent and received: actor numbers start again in every room.
    void Reset();
    /// Streams that send only on change send their current state again (a newcomer needs it).
    void ResendAll();

private:
    void Send();

    SceneContext m_scene;
    double m_nextStreamAt = 0.0;
};

}  // namespace realtime
