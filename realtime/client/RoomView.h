#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "realtime/client/ClientTypes.h"
#include "realtime/protocol/MessagesRoom.h"
#include "realtime/protocol/Value.h"

namespace realtime {

class RoomClient;
struct ClientRoomState;

/// A handle to the room a RoomClient is in. It reads the client's current state on every call, so it is
/// cheap to copy and never dangles while the client lives: once the client has left that room (or entered
/// another) it reads as invalid and every accessor returns an empty value. References it returns are valid
/// until the client's next Service or room operation.
class RoomView {
public:
    RoomView() = default;
    RoomView(const RoomClient* client, uint64_t epoch) : m_client(client), m_epoch(epoch) {}

    /// True while the client is still in the room this view was made for.
    bool isValid() const { return state() != nullptr; }
    explicit operator bool() const { return isValid(); }

    const std::string& name() const;
    /// 0: no limit.
    int32_t maxPlayers() const;
    /// Active players, the local one included.
    int32_t playerCount() const;
    bool isOpen() const;
    bool isVisible() const;
    bool hasPassword() const;
    const RoomSettings& settings() const;
    /// The room's properties as this client reads them (its own writes included at once).
    const Hashtable& customProperties() const;
    /// Active players in ascending actor number (the same order on every client).
    std::vector<Player> players() const;
    /// Any player of the room, inactive ones included; nullopt for an actor not (or no longer) in the room.
    std::optional<Player> GetPlayer(int32_t actorNumber) const;
    int32_t masterClientActorNumber() const;
    std::optional<Player> masterClient() const;
    int32_t localActorNumber() const;

private:
    const ClientRoomState* state() const;

    const RoomClient* m_client = nullptr;
    uint64_t m_epoch = 0;
};

}  // namespace realtime
