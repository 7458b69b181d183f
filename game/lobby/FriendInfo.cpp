/*
 * Builds and drives one row of the friends panel. Build creates the widgets and wires the buttons,
 * GetInfo fills them from a service record, and RefreshInfo later picks this row's record out of a
 * new answer. The user id in cacheInfo is the row's identity for refreshing and removing, so
 * GetInfo has to run after Build before either can work.
 */
#include "game/lobby/FriendInfo.h"

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilder.h"
#include "game/lobby/FriendList.h"
#include "game/lobby/Lobby.h"
#include "game/lobby/LobbyText.h"

namespace game {

hv_FriendInfo& hv_FriendInfo::Build(engine::Transform& parent, const std::string& friendName) {
    // The object's name matters: hv_FriendListUI::hasThisFriend finds rows by it.
    engine::GameObject& row = engine::UIBuilder::CreateElement(friendName, &parent);
    auto& info = row.AddComponent<hv_FriendInfo>();
    info.NameText = &engine::UIBuilder::CreateElement("Name", &row.transform()).AddComponent<engine::Text>();
    info.StatusText = &engine::UIBuilder::CreateElement("Status", &row.transform()).AddComponent<engine::Text>();
    info.StatusImage = &engine::UIBuilder::CreateElement("StatusImage", &row.transform()).AddComponent<engine::Image>();
    auto& join = engine::UIBuilder::CreateElement("JoinButton", &row.transform()).AddComponent<engine::Button>();
    // The listener holds a Ref instead of a bare reference, so a click that arrives after the row
    // is gone does nothing.
    join.onClick.AddListener([ref = engine::Ref<hv_FriendInfo>(&info)] {
        if (hv_FriendInfo* i = ref.get()) i->JoinRoom();
    });
    info.JoinButton = &join;
    auto& remove = engine::UIBuilder::CreateElement("RemoveButton", &row.transform()).AddComponent<engine::Button>();
    remove.onClick.AddListener([ref = engine::Ref<hv_FriendInfo>(&info)] {
        if (hv_FriendInfo* i = ref.get()) i->Remove();
    });
    info.RemoveButton = &remove;
    return info;
}

void hv_FriendInfo::GetInfo(const realtime::FriendInfo& info) {
    cacheInfo = info;
    // Only the label uses the display form; the id itself stays unchanged in cacheInfo.
    if (engine::Text* t = NameText.get()) t->setText(LobbyText::Display(info.userId, LobbyText::MaxNameLength));
    if (engine::Text* t = StatusText.get()) t->setText(fmt::format("[{}]", info.isOnline ? OnlineText : OffLineText));
    if (engine::Image* i = StatusImage.get()) i->setColor(info.isOnline ? OnlineColor : OffLineColor);
    if (engine::Button* b = JoinButton.get()) b->gameObject().SetActive(info.isInRoom);
    // Cleared when the friend is in no room, so JoinRoom cannot use the name of a room the friend
    // has left.
    roomName = info.isInRoom ? info.roomName : std::string();
}

void hv_FriendInfo::RefreshInfo(const std::vector<realtime::FriendInfo>& infos) {
    for (const realtime::FriendInfo& info : infos)
        if (info.userId == cacheInfo.userId) return GetInfo(info);
    // Reached when no record matched. UpdateFriendList checks for this destruction right after the
    // call and drops the row.
    engine::Destroy(gameObject());
}

void hv_FriendInfo::JoinRoom() {
    if (roomName.empty()) {
        engine::Debug::Log("This room doesn't exits more");
        return;
    }
    if (hv_Lobby* lobby = hv_Lobby::Instance()) lobby->JoinRoomByName(roomName);
}

void hv_FriendInfo::Remove() {
    // The row does not destroy itself here: RemoveFriend changes the list and has the panel
    // rebuild its rows.
    if (hv_FriendList* list = hv_FriendList::Instance()) list->RemoveFriend(cacheInfo.userId);
}

}  // namespace game
