#pragma once
// What the parts of a world's NetworkSystem (RemoteCalls, Replication, StateStreams) share.

namespace realtime {

class NetworkSystem;
class NetworkView;
class ViewRegistry;
struct EventData;
struct NetworkSceneStats;

/// The system a part serves (room queries, sending), the world's views and the layer's counters.
struct SceneContext {
    NetworkSystem& system;
    ViewRegistry& views;
    NetworkSceneStats& stats;
};

}  // namespace realtime
