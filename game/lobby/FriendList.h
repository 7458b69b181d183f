#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "game/network/NetworkHelper.h"
#include "realtime/client/ClientListener.h"

namespace engine {
class InputField;
}

namespace game {

class hv_FriendListUI;

/// The player's friends: kept on the device per nick name (FriendsStore format), looked up on the room
/// service once per second while in the lobby, and shown by the friends panel.
class hv_FriendList : public hv_NetworkHelper, private realtime::ClientListener {
public:
    /// Names in the order added (never the stored placeholder).
    std::vector<std::string> Friends;
    int MaxFriendsCount = 25;
    static constexpr std::string_view FriendSaveKey = "VXFriendList";
    /// The list changed here: the next answer rebuilds the rows.
    bool WaitForEvent = false;
    engine::Ref<hv_FriendListUI> FriendUI;
    /// The service's latest answer, one record per name asked for, in request order.
    std::vector<realtime::FriendInfo> FriendList;

    static hv_FriendList* Instance();

    /// Adds the name typed in the field (normalised first), with the panel's messages for a refusal.
    void AddFriend(engine::InputField& field);
    /// Adds a name from code; nothing when it is listed already.
    void AddFriend(const std::string& friendName);
    void RemoveFriend(const std::string& friendName);
    /// Stores the list (only once it was loaded for the current nick name, so a stored list is never
    /// overwritten by one that was not read).
    void SaveFriends();
    /// Reads the stored list of the current nick name.
    void LoadFriends();
    /// The nick name followed by "VXFriendList".
    std::string SaveKey() const;
    bool haveFriendsSlots() const { return static_cast<int>(Friends.size()) < MaxFriendsCount; }
    bool haveThisPlayerAsFriend(const std::string& playerName) const;
    /// The once-per-second look-up: connected and ready, outside rooms, with at least one friend.
    void UpdateList();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void StartUpdates();
    void AskService();
    // realtime::ClientListener
    void OnJoinedLobby() override;
    void OnJoinedRoom() override;
    void OnDisconnected(realtime::ClientDisconnectCause cause) override;
    void OnFriendListUpdate(const std::vector<realtime::FriendInfo>& friends) override;

    std::string m_loadedFor;  // the nick name whose stored list Friends holds
    bool m_loaded = false;
};

}  // namespace game
