#pragma once
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/scene/Behaviour.h"
#include "realtime/protocol/MessagesConnection.h"

namespace engine {
class Button;
class Image;
class Text;
class Transform;
}  // namespace engine

namespace game {

/// One row of the friends list: the friend's name, online state and a button to join the friend's room.
class hv_FriendInfo : public engine::Behaviour {
public:
    engine::Ref<engine::Text> NameText, StatusText;
    engine::Ref<engine::Image> StatusImage;
    engine::Ref<engine::Button> JoinButton, RemoveButton;
    engine::Color OnlineColor{0.0f, 0.9f, 0.0f, 0.9f};
    engine::Color OffLineColor{0.9f, 0.0f, 0.0f, 0.9f};
    std::string roomName;
    realtime::FriendInfo cacheInfo;
    std::string OffLineText = "OFFLINE";
    std::string OnlineText = "ONLINE";

    /// A row object named after the friend under `parent`, with its widgets wired.
    static hv_FriendInfo& Build(engine::Transform& parent, const std::string& friendName);

    void GetInfo(const realtime::FriendInfo& info);
    /// Shows this row's friend from a new answer; the row destroys itself when the friend is not in it.
    void RefreshInfo(const std::vector<realtime::FriendInfo>& infos);
    /// Joins the friend's room through the lobby, which asks for the room's password when it has one.
    void JoinRoom();
    void Remove();
};

}  // namespace game
