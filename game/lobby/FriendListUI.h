#pragma once
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class GameObject;
class Text;
class Transform;
}  // namespace engine

namespace game {

class hv_FriendInfo;
class hv_FriendList;

/// The friends panel: one row per friend of the service's last answer, online ones first when asked.
class hv_FriendListUI : public engine::Behaviour {
public:
    bool SortOnline = true;
    std::vector<engine::Ref<hv_FriendInfo>> cacheFriendsInfo;
    int OnlineCount = 0;
    bool onlineFirst = true;
    bool isShow = false;
    engine::Ref<hv_FriendList> FriendManager;

    struct Widgets {
        engine::Ref<engine::GameObject> panel;
        engine::Ref<engine::Transform> rowPanel;
        engine::Ref<engine::Text> countLabel, onlineCountLabel, logText, sortArrow;
    };
    void setWidgets(Widgets widgets) { m_widgets = std::move(widgets); }

    /// Rebuilds the rows (instance) or refreshes the shown ones; never while in a room.
    void UpdateFriendList(bool instance);
    /// A new answer: rebuilds when no row is shown or the list changed here, otherwise refreshes.
    void OnUpdatedFriendList();
    void SetShow();
    void SetOnlineFirst(bool first);
    void ChangeOnlineFirst() { SetOnlineFirst(!onlineFirst); }
    /// Shows a message for 3 s.
    void ShowLog(const std::string& log);
    void HideLog();
    /// A shown row is named `fname`.
    bool hasThisFriend(const std::string& fname) const;
    void CleanCacheList();
    /// Shown rows whose object still lives, in display order.
    std::vector<hv_FriendInfo*> rows() const;

protected:
    void Awake() override;
    void Start() override;

private:
    void UpdateCount();

    Widgets m_widgets;
};

}  // namespace game
