#pragma once
#include <string>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "game/network/RoomProperties.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Transform;
}  // namespace engine

namespace game {

/// One row of the lobby's room list: shows a listed room and joins it.
class hv_RoomInfo : public engine::Behaviour {
public:
    engine::Ref<engine::Text> RoomNameText, MapNameText, GameModeText, PlayersText, GoalText, MaxPingText;
    engine::Ref<engine::GameObject> PrivateUI, FullUI;
    engine::Ref<engine::Button> JoinButton;
    RoomProperties cacheInfo;

    /// A row object named "RoomRow" under `parent`, with its widgets wired.
    static hv_RoomInfo& Build(engine::Transform& parent);

    /// Shows the room: name, map, mode, players of maximum, goal with its unit, ping limit, the private marker,
    /// and either the join button or the full marker. Texts the room's creator chose are shown escaped.
    void GetInfo(const RoomProperties& room);
    /// The join button: the lobby checks the ping limit and asks for the password of a private room.
    void JoinRoom();
    /// Player count at or above a maximum that is not 0.
    static bool isFull(const realtime::RoomListing& room);
};

}  // namespace game
