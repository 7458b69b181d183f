/*
 * Keeps a client's copy of the lobby's room list and works out what to report about it. A full
 * list swaps the whole content, a delta edits it entry by entry, and both return their changes as
 * listings of one form. Rooms are matched by name.
 */
#include "realtime/client/RoomListCache.h"

#include <algorithm>
#include <string>

namespace realtime {
namespace {

RoomListing ListingOf(const RoomInfo& info) {
    RoomListing listing;
    listing.name = info.name;
    listing.playerCount = info.playerCount;
    listing.maxPlayers = info.maxPlayers;
    listing.isOpen = info.isOpen;
    listing.isVisible = info.isVisible;
    listing.hasPassword = info.hasPassword;
    listing.listedProperties = info.listedProperties;
    return listing;
}

// Apart from the name and the flag, the fields keep their defaults and say nothing about the room.
RoomListing RemovedListing(std::string name) {
    RoomListing listing;
    listing.name = std::move(name);
    listing.removedFromList = true;
    return listing;
}

}  // namespace

std::vector<RoomListing> RoomListCache::Replace(const RoomList& message) {
    std::vector<RoomListing> changes;
    // The old names must be compared before m_rooms is cleared. With a and b stored and b and c in
    // the message, the changes are a as removed, then b and c in full.
    for (const RoomListing& old : m_rooms) {
        const bool kept = std::any_of(message.rooms.begin(), message.rooms.end(),
                                      [&](const RoomInfo& info) { return info.name == old.name; });
        if (!kept) changes.push_back(RemovedListing(old.name));
    }
    m_rooms.clear();
    for (const RoomInfo& info : message.rooms) {
        m_rooms.push_back(ListingOf(info));
        changes.push_back(m_rooms.back());
    }
    return changes;
}

std::vector<RoomListing> RoomListCache::Apply(const RoomListUpdate& message) {
    std::vector<RoomListing> changes;
    auto find = [&](const std::string& name) {
        return std::find_if(m_rooms.begin(), m_rooms.end(), [&](const RoomListing& r) { return r.name == name; });
    };
    // A known room is overwritten in place and keeps its position, and an unknown one is appended,
    // so neither a repeated add nor a change for an unlisted room leaves a duplicate or a gap.
    auto upsert = [&](const RoomInfo& info) {
        RoomListing listing = ListingOf(info);
        if (auto it = find(info.name); it != m_rooms.end())
            *it = listing;
        else
            m_rooms.push_back(listing);
        changes.push_back(std::move(listing));
    };
    for (const RoomInfo& info : message.added) upsert(info);
    for (const RoomInfo& info : message.changed) upsert(info);
    for (const std::string& name : message.removed) {
        // A name that is not stored is still reported as removed.
        if (auto it = find(name); it != m_rooms.end()) m_rooms.erase(it);
        changes.push_back(RemovedListing(name));
    }
    return changes;
}

}  // namespace realtime
