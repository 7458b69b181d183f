#pragma once
// Small records the room client hands out: players, room list entries, event options, statistics.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "realtime/protocol/ErrorCode.h"
#include "realtime/protocol/MessageType.h"
#include "realtime/protocol/MessagesEvents.h"
#include "realtime/protocol/Value.h"

namespace realtime {

/// A player of the current room as it was when asked for (a copy: look it up again by actor number rather
/// than keeping it; a miss is normal once the player has left).
struct Player {
    int32_t actorNumber = 0;  // 1.. in a room; 0 for the local player outside rooms
    std::string nickName;
    std::string userId;  // empty unless the room publishes user ids (always set for the local player)
    Hashtable customProperties;
    bool isLocal = false;
    bool isMasterClient = false;
    bool isInactive = false;  // left with becomeInactive and may come back

    /// True for a player of a room (actor number 1 or more).
    bool isValid() const { return actorNumber > 0; }
};

/// One room of the lobby's list. Also an entry of OnRoomListUpdate's changes, where removedFromList marks
/// a room that left the list (removed, hidden, or gone from a new full list).
struct RoomListing {
    std::string name;
    int32_t playerCount = 0;
    int32_t maxPlayers = 0;  // 0: no limit
    bool isOpen = true;
    bool isVisible = true;
    bool hasPassword = false;
    Hashtable listedProperties;  // only the keys the room lists
    bool removedFromList = false;
};

/// How RaiseEvent delivers an event. ReceiverGroup::All goes through the server to everyone, the sender
/// included, in server order: nothing is delivered locally at send time.
struct RaiseEventOptions {
    ReceiverGroup receivers = ReceiverGroup::Others;
    std::vector<int32_t> targetActors;  // not empty: only these actors (receivers is ignored; no caching)
    EventCaching caching = EventCaching::DoNotCache;
    CacheFilter filter;    // which cached events RemoveFromRoomCache removes
    uint8_t channel = 0;   // 0..MaxEventChannel, carried to the receivers
    bool reliable = true;  // false: unreliable lane (never cached)

    /// Reliable, uncached, to a receiver group.
    static RaiseEventOptions To(ReceiverGroup group) {
        RaiseEventOptions options;
        options.receivers = group;
        return options;
    }
    /// Reliable, uncached, to these actors only.
    static RaiseEventOptions ToActors(std::vector<int32_t> actors) {
        RaiseEventOptions options;
        options.targetActors = std::move(actors);
        return options;
    }
};

/// A property write the server refused (compare-and-set mismatch, unknown actor, too large...).
struct PropertyWriteFailure {
    uint32_t requestId = 0;          // what SetRoomProperties / SetPlayerProperties returned
    int32_t targetActor = 0;         // 0: room properties
    Hashtable properties;            // the write
    Hashtable expectedValues;        // its conditions (empty for a plain write)
    bool wasAppliedLocally = false;  // a plain write: its local copy has been taken back out
    ErrorCode code = ErrorCode::Unknown;
    std::string message;  // the server's text
};

/// Counters of a RoomClient. Messages and bytes count frames of the room protocol.
struct ClientStats {
    uint64_t messagesSent = 0;
    uint64_t messagesReceived = 0;
    uint64_t bytesSent = 0;
    uint64_t bytesReceived = 0;
    uint64_t undecodableFrames = 0;    // dropped: the codec refused them
    uint64_t unexpectedMessages = 0;   // dropped: decodable but not a server-to-client room message
    uint64_t refusedSends = 0;         // local calls refused, and frames the codec or transport would not take
    uint64_t droppedHeldMessages = 0;  // held messages thrown away because the client disconnected
    uint64_t pingsSent = 0;
    uint64_t pongsReceived = 0;
    size_t heldMessages = 0;                // waiting in the incoming queue
    size_t maxHeldMessages = 0;             // the longest the queue has been
    double roundTripSeconds = 0.0;          // smoothed, from Ping/Pong
    double roundTripVarianceSeconds = 0.0;  // smoothed mean deviation of the round trip
};

}  // namespace realtime
