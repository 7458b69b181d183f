/*
 * Turns the room client's listener callbacks into events that belong to the current world. While
 * enabled, the component is registered as a listener; each callback then looks up the matching
 * event and invokes it with the arguments it was given, provided somebody has subscribed.
 * Subscribers reach the same events through the static accessors, so they need no reference to the
 * component, but they hear nothing unless an enabled one is registered with the client.
 */
#include "game/network/NetworkCallbacks.h"

#include "engine/core/World.h"
#include "game/network/NetworkAccess.h"

namespace game {

namespace {

// The events of one world.
struct NetworkCallbackEvents {
    Multicast<const realtime::Player&, const realtime::Hashtable&> playerPropertiesUpdate;
    Multicast<const realtime::Player&> playerLeftRoom;
    Multicast<const realtime::Player&> playerEnteredRoom;
    Multicast<const realtime::Hashtable&> roomPropertiesUpdate;
    Multicast<> leftRoom;
    Multicast<> joinRoom;
    Multicast<const realtime::Player&> masterClientSwitched;
};

// The storage hangs on the world and not on the component, so subscriptions can be made before a
// forwarding component exists and remain when one is disabled.
NetworkCallbackEvents& Events() { return engine::WorldStatic<NetworkCallbackEvents>(); }

}  // namespace

Multicast<const realtime::Player&, const realtime::Hashtable&>& hv_NetworkCallbacks::PlayerPropertiesUpdate() {
    return Events().playerPropertiesUpdate;
}
Multicast<const realtime::Player&>& hv_NetworkCallbacks::PlayerLeftRoom() { return Events().playerLeftRoom; }
Multicast<const realtime::Player&>& hv_NetworkCallbacks::PlayerEnteredRoom() { return Events().playerEnteredRoom; }
Multicast<const realtime::Hashtable&>& hv_NetworkCallbacks::RoomPropertiesUpdate() {
    return Events().roomPropertiesUpdate;
}
Multicast<>& hv_NetworkCallbacks::LeftRoom() { return Events().leftRoom; }
Multicast<>& hv_NetworkCallbacks::JoinRoom() { return Events().joinRoom; }
Multicast<const realtime::Player&>& hv_NetworkCallbacks::MasterClientSwitched() {
    return Events().masterClientSwitched;
}

void hv_NetworkCallbacks::OnEnable() { RoomClientOrCreate().AddListener(this); }

void hv_NetworkCallbacks::OnDisable() {
    // Uses the look-up that may return null, because shutting down must not create networking
    // merely to leave its listener list.
    if (realtime::RoomClient* client = FindRoomClient()) client->RemoveListener(this);
}

// Runs every frame with the same listener, so it relies on AddListener accepting one that is
// already registered without adding it twice.
void hv_NetworkCallbacks::Update() { RoomClientOrCreate().AddListener(this); }

void hv_NetworkCallbacks::OnPlayerPropertiesUpdate(const realtime::Player& target, const realtime::Hashtable& changed) {
    if (!PlayerPropertiesUpdate().empty()) PlayerPropertiesUpdate().Invoke(target, changed);
}

void hv_NetworkCallbacks::OnPlayerLeftRoom(const realtime::Player& player) {
    if (!PlayerLeftRoom().empty()) PlayerLeftRoom().Invoke(player);
}

void hv_NetworkCallbacks::OnPlayerEnteredRoom(const realtime::Player& player) {
    if (!PlayerEnteredRoom().empty()) PlayerEnteredRoom().Invoke(player);
}

void hv_NetworkCallbacks::OnRoomPropertiesUpdate(const realtime::Hashtable& changed) {
    if (!RoomPropertiesUpdate().empty()) RoomPropertiesUpdate().Invoke(changed);
}

void hv_NetworkCallbacks::OnLeftRoom() {
    if (!LeftRoom().empty()) LeftRoom().Invoke();
}

void hv_NetworkCallbacks::OnJoinedRoom() {
    if (!JoinRoom().empty()) JoinRoom().Invoke();
}

void hv_NetworkCallbacks::OnMasterClientSwitched(const realtime::Player& newMaster) {
    if (!MasterClientSwitched().empty()) MasterClientSwitched().Invoke(newMaster);
}

}  // namespace game
