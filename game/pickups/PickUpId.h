#pragma once
#include <compare>
#include <cstdint>

namespace game {

/// The room-wide identity of a pick-up or a kit. Objects the map places have owner 0 and their place in the
/// map's marker order as serial; objects a player creates (dropped weapons, air-dropped kits) have the
/// creator's actor number, stamped by the room service, and the creator's own running count. Every client
/// derives the same id for the same object, whatever the objects are named.
struct PickUpId {
    int32_t owner = 0;
    int32_t serial = 0;

    auto operator<=>(const PickUpId&) const = default;
};

}  // namespace game
