#pragma once
// Small helpers shared by the network-glue tests.
#include <cstddef>
#include <cstdint>

#include "realtime/client/Client.h"
#include "realtime/scene/NetworkPlayer.h"
#include "tests/support/net/NetHarness.h"

namespace netglue {

/// A harness of `clients` client worlds on a perfect network (or `conditions`).
inline hvtest::NetHarnessConfig Clients(size_t clients, realtime::LoopbackConditions conditions = {}) {
    hvtest::NetHarnessConfig config;
    config.clients = clients;
    config.conditions = conditions;
    return config;
}

/// Client i's player, as a handle.
inline realtime::NetworkPlayer PlayerOf(hvtest::NetHarness& net, size_t index) {
    return realtime::NetworkPlayer(net.roomClient(index).currentRoom().localActorNumber());
}

/// Writes one value into client i's own player table (a plain write, as the owning client does).
inline void SetOwn(hvtest::NetHarness& net, size_t index, const realtime::Hashtable& properties) {
    auto& client = net.roomClient(index);
    (void)client.SetPlayerProperties(client.currentRoom().localActorNumber(), properties);
}

}  // namespace netglue
