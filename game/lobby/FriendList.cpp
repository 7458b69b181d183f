/*
 * Keeps the friend names, stores them under the current nick name and asks the room service about
 * them. StartUpdates loads the names and starts the repeating look-up; the answer arrives in
 * OnFriendListUpdate, is cut down to names still listed and is passed to the panel. Entering a
 * room or disconnecting stops the look-up, and joining the lobby starts it again. Adding or
 * removing a name updates the list, the store and the panel together.
 */
#include "game/lobby/FriendList.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/InputField.h"
#include "game/core/SceneInstance.h"
#include "game/lobby/FriendListUI.h"
#include "game/lobby/FriendsStore.h"
#include "game/lobby/LobbyText.h"
#include "game/network/NetworkAccess.h"

namespace game {

hv_FriendList* hv_FriendList::Instance() { return SceneInstance<hv_FriendList>(); }

// Each nick name has its own entry: "Rook" is stored under "RookVXFriendList".
std::string hv_FriendList::SaveKey() const { return LocalName() + std::string(FriendSaveKey); }

bool hv_FriendList::haveThisPlayerAsFriend(const std::string& playerName) const {
    return std::find(Friends.begin(), Friends.end(), playerName) != Friends.end();
}

void hv_FriendList::Awake() {
    DefineInvokable("UpdateList", [this] { UpdateList(); });
    // Covers a scene loaded while already connected; otherwise OnJoinedLobby starts the updates.
    if (isConnected()) StartUpdates();
}

void hv_FriendList::OnEnable() {
    hv_NetworkHelper::OnEnable();
    RoomClientOrCreate().AddListener(this);
}

void hv_FriendList::OnDisable() {
    // Uses the look-up that does not create a client, so disabling never brings a new one into
    // being.
    if (realtime::RoomClient* client = FindRoomClient()) client->RemoveListener(this);
    hv_NetworkHelper::OnDisable();
}

void hv_FriendList::StartUpdates() {
    // Replaces Friends with the stored list on every lobby join, which also picks up a changed
    // nick name.
    LoadFriends();
    // One repeating look-up at a time: a lobby join after a match must not start a second one.
    CancelInvoke("UpdateList");
    InvokeRepeating("UpdateList", 1.0f, 1.0f);
}

void hv_FriendList::LoadFriends() {
    Friends = FriendsStore::Decode(engine::PlayerPrefs::GetString(SaveKey(), FriendsStore::Placeholder));
    m_loadedFor = LocalName();
    m_loaded = true;
}

void hv_FriendList::SaveFriends() {
    // After a change of nick name the key already belongs to the new name while Friends still
    // holds the old one's names. Writing then would replace the wrong list.
    if (!m_loaded || m_loadedFor != LocalName()) return;
    engine::PlayerPrefs::SetString(SaveKey(), FriendsStore::Encode(Friends));
}

void hv_FriendList::AskService() {
    realtime::RoomClient* client = FindRoomClient();
    // Add and remove call this directly, outside the timer, so it makes all the checks itself.
    if (Friends.empty() || !client || !client->isConnectedAndReady() || client->inRoom()) return;
    (void)client->FindFriends(Friends);
}

void hv_FriendList::UpdateList() {
    const realtime::RoomClient* client = FindRoomClient();
    if (!client || !client->isConnected() || client->inRoom() || Friends.empty()) return;
    AskService();
}

void hv_FriendList::AddFriend(engine::InputField& field) {
    hv_FriendListUI* ui = FriendUI.get();
    auto show = [ui](const char* text) {
        if (ui) ui->ShowLog(text);
    };
    if (!haveFriendsSlots()) return show("Max friends reached!");
    // Normalised before the comparisons below, so that the duplicate and own-name checks see the
    // form that would be stored.
    const std::string name = LobbyText::Normalise(field.text(), LobbyText::MaxNameLength);
    if (name.empty()) return;
    // The panel's rows are asked too, since a row can still show a name.
    if (haveThisPlayerAsFriend(name) || (ui && ui->hasThisFriend(name))) return show("Already has added this friend.");
    if (name == LocalName()) return show("You can't add yourself.");
    AddFriend(name);
    field.SetTextWithoutNotify("");
}

void hv_FriendList::AddFriend(const std::string& friendName) {
    if (friendName.empty() || haveThisPlayerAsFriend(friendName) || !haveFriendsSlots()) return;
    // Without this load SaveFriends would refuse to write and the new name would be lost on the
    // next load.
    if (!m_loaded || m_loadedFor != LocalName()) LoadFriends();
    Friends.push_back(friendName);
    AskService();
    // The new friend gets no row yet, because rows are made from the service's records and there
    // is none for the name so far.
    if (hv_FriendListUI* ui = FriendUI.get()) ui->UpdateFriendList(true);
    SaveFriends();
    // Must follow the rebuild above, which clears the flag. Set earlier, it would be lost before
    // the next answer.
    WaitForEvent = true;
}

void hv_FriendList::RemoveFriend(const std::string& friendName) {
    auto it = std::find(Friends.begin(), Friends.end(), friendName);
    if (it == Friends.end()) {
        engine::Debug::Log("This user doesn't exist");
        return;
    }
    Friends.erase(it);
    SaveFriends();
    // The last answer still holds the friend: drop it so the rebuilt rows do not show it again.
    FriendList.erase(std::remove_if(FriendList.begin(), FriendList.end(),
                                    [&](const realtime::FriendInfo& info) { return info.userId == friendName; }),
                     FriendList.end());
    // Sends nothing once the last friend is gone; the rows are still right because the record was
    // erased above.
    AskService();
    if (hv_FriendListUI* ui = FriendUI.get()) ui->UpdateFriendList(true);
    // Set after the rebuild, which clears it.
    WaitForEvent = true;
}

void hv_FriendList::OnJoinedLobby() { StartUpdates(); }

void hv_FriendList::OnJoinedRoom() { CancelInvoke("UpdateList"); }

void hv_FriendList::OnDisconnected(realtime::ClientDisconnectCause) { CancelInvoke("UpdateList"); }

void hv_FriendList::OnFriendListUpdate(const std::vector<realtime::FriendInfo>& friends) {
    // Only the records of names still listed: an answer to a look-up sent before a removal holds the removed.
    FriendList.clear();
    for (const realtime::FriendInfo& info : friends)
        if (haveThisPlayerAsFriend(info.userId)) FriendList.push_back(info);
    if (hv_FriendListUI* ui = FriendUI.get()) ui->OnUpdatedFriendList();
}

}  // namespace game
