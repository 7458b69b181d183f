#pragma once
#include "engine/scene/Behaviour.h"
#include "game/core/Multicast.h"
#include "realtime/client/ClientListener.h"

namespace realtime {
class RoomClient;
}

namespace game {

/// The room callbacks of the networking as static events, so that any component can listen without being a
/// callback target itself. One per scene that needs them; it forwards the callbacks of the world's room client
/// only while it is enabled, and raises an event only when it has subscribers. The events belong to the world
/// (each client world in a process has its own) and carry the callback's own arguments: the player record as
/// the room knew it at the callback (a departed player's nick name is still there; realtime::NetworkPlayer(
/// player.actorNumber) is the handle) and the changed keys.
///
/// Listeners subscribe in their enable hook and unsubscribe in their disable hook:
///
///     m_sub = hv_NetworkCallbacks::PlayerLeftRoom().Add(*this, [this](const realtime::Player& p) { ... });
///     hv_NetworkCallbacks::PlayerLeftRoom().Remove(m_sub);
class hv_NetworkCallbacks : public engine::Behaviour, private realtime::ClientListener {
public:
    /// A player's custom properties changed (the player, the keys written).
    static Multicast<const realtime::Player&, const realtime::Hashtable&>& PlayerPropertiesUpdate();
    /// Another player left the room.
    static Multicast<const realtime::Player&>& PlayerLeftRoom();
    /// Another player entered the room.
    static Multicast<const realtime::Player&>& PlayerEnteredRoom();
    /// The room's custom properties changed (the keys written).
    static Multicast<const realtime::Hashtable&>& RoomPropertiesUpdate();
    /// The local client left the room.
    static Multicast<>& LeftRoom();
    /// The local client joined a room.
    static Multicast<>& JoinRoom();
    /// The master client changed (the new master).
    static Multicast<const realtime::Player&>& MasterClientSwitched();

protected:
    void OnEnable() override;
    void OnDisable() override;
    // Registers again when the world's room client was replaced (a new network configuration) meanwhile.
    void Update() override;

private:
    // realtime::ClientListener
    void OnPlayerPropertiesUpdate(const realtime::Player& target, const realtime::Hashtable& changed) override;
    void OnPlayerLeftRoom(const realtime::Player& player) override;
    void OnPlayerEnteredRoom(const realtime::Player& player) override;
    void OnRoomPropertiesUpdate(const realtime::Hashtable& changed) override;
    void OnLeftRoom() override;
    void OnJoinedRoom() override;
    void OnMasterClientSwitched(const realtime::Player& newMaster) override;
};

}  // namespace game
