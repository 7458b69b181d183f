/*
 * Reads the client's current room on behalf of a handle that stores only a client pointer and an
 * epoch. Each accessor goes through state() first and falls back to an empty value when that gives
 * null, so a view of a room already left needs no special handling by its user.
 */
#include "realtime/client/RoomView.h"

#include "realtime/client/ClientRoomState.h"
#include "realtime/client/RoomClient.h"

namespace realtime {
namespace {
// Accessors that return references need objects that outlive the call, so the empty results are
// shared constants.
const std::string EmptyText;
const Hashtable EmptyTable;
const RoomSettings EmptySettings;
}  // namespace

const ClientRoomState* RoomView::state() const {
    if (!m_client) return nullptr;
    const ClientRoomState* room = m_client->m_state.room.get();
    // The epoch ties the view to one stay in a room: a room object with another epoch reads as no
    // room.
    return room && room->epoch == m_epoch ? room : nullptr;
}

const std::string& RoomView::name() const {
    const ClientRoomState* room = state();
    return room ? room->name : EmptyText;
}

int32_t RoomView::maxPlayers() const {
    const ClientRoomState* room = state();
    return room ? room->settings.maxPlayers : 0;
}

int32_t RoomView::playerCount() const {
    const ClientRoomState* room = state();
    return room ? room->activeCount() : 0;
}

bool RoomView::isOpen() const {
    const ClientRoomState* room = state();
    return room && room->settings.isOpen;
}

bool RoomView::isVisible() const {
    const ClientRoomState* room = state();
    return room && room->settings.isVisible;
}

bool RoomView::hasPassword() const {
    const ClientRoomState* room = state();
    return room && room->settings.hasPassword;
}

const RoomSettings& RoomView::settings() const {
    const ClientRoomState* room = state();
    return room ? room->settings : EmptySettings;
}

const Hashtable& RoomView::customProperties() const {
    const ClientRoomState* room = state();
    return room ? room->properties.visible() : EmptyTable;
}

std::vector<Player> RoomView::players() const {
    std::vector<Player> out;
    const ClientRoomState* room = state();
    if (!room) return out;
    // Inactive players are counted too, so this may reserve more than is filled.
    out.reserve(room->players.size());
    for (const auto& [actor, player] : room->players)
        if (!player.inactive) out.push_back(room->Snapshot(player));
    return out;
}

std::optional<Player> RoomView::GetPlayer(int32_t actorNumber) const {
    const ClientRoomState* room = state();
    if (!room) return std::nullopt;
    const ClientPlayerState* player = room->FindPlayer(actorNumber);
    if (!player) return std::nullopt;
    return room->Snapshot(*player);
}

int32_t RoomView::masterClientActorNumber() const {
    const ClientRoomState* room = state();
    return room ? room->masterActor : 0;
}

// On an invalid view this looks up actor 0, and GetPlayer returns nullopt because state() is null
// there too.
std::optional<Player> RoomView::masterClient() const { return GetPlayer(masterClientActorNumber()); }

int32_t RoomView::localActorNumber() const {
    const ClientRoomState* room = state();
    return room ? room->localActor : 0;
}

}  // namespace realtime
