/*
 * Answers questions about a player by looking up its actor number in the current world's room at
 * the moment of each call. Each look-up starts from CurrentClient, and those that need the
 * player's record go on through Get, so a missing world, system or room gives an empty or false
 * answer.
 */
#include "realtime/scene/NetworkPlayer.h"

#include <fmt/format.h>

#include "engine/core/World.h"
#include "realtime/scene/NetworkSystem.h"

namespace realtime {
namespace {

// Uses the look-ups that may return null, so asking about a player does not create a networking
// system.
const RoomClient* CurrentClient() {
    engine::World* world = engine::World::currentOrNull();
    NetworkSystem* system = world ? world->FindSystem<NetworkSystem>() : nullptr;
    return system ? &system->client() : nullptr;
}

}  // namespace

std::optional<Player> NetworkPlayer::Get() const {
    const RoomClient* client = CurrentClient();
    if (!client || isNone() || !client->inRoom()) return std::nullopt;
    return client->GetPlayer(m_actorNumber);
}

bool NetworkPlayer::IsInRoom() const {
    std::optional<Player> player = Get();
    // Get also returns inactive players, so presence alone is not enough.
    return player && !player->isInactive;
}

std::string NetworkPlayer::NickName() const {
    std::optional<Player> player = Get();
    return player ? player->nickName : std::string();
}

std::string NetworkPlayer::UserId() const {
    std::optional<Player> player = Get();
    return player ? player->userId : std::string();
}

bool NetworkPlayer::IsLocal() const {
    const RoomClient* client = CurrentClient();
    // The isNone test keeps a default handle, number 0, from matching a room that reports 0 as its
    // local actor.
    return client && !isNone() && client->inRoom() && client->currentRoom().localActorNumber() == m_actorNumber;
}

bool NetworkPlayer::IsMasterClient() const {
    const RoomClient* client = CurrentClient();
    return client && !isNone() && client->inRoom() && client->currentRoom().masterClientActorNumber() == m_actorNumber;
}

Hashtable NetworkPlayer::CustomProperties() const {
    std::optional<Player> player = Get();
    return player ? player->customProperties : Hashtable();
}

std::string NetworkPlayer::ToString() const {
    if (isNone()) return "#none";
    std::optional<Player> player = Get();
    // Actor 3 prints as "#3 'Nick'" while the room knows it and as "#3" afterwards.
    return player ? fmt::format("#{} '{}'", m_actorNumber, player->nickName) : fmt::format("#{}", m_actorNumber);
}

}  // namespace realtime
