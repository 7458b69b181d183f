/*
 * Shows the friends panel: its rows, counts, sort order and brief messages. Rows are made from the
 * service's latest answer, so a friend without a record has none. OnUpdatedFriendList decides for
 * each answer whether to rebuild the rows or refresh them in place, which spares a full rebuild
 * every second. The stored references are read through rows(), which leaves out those already gone
 * or being destroyed.
 */
#include "game/lobby/FriendListUI.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "game/lobby/FriendInfo.h"
#include "game/lobby/FriendList.h"
#include "game/network/NetworkAccess.h"

namespace game {

namespace {

// Having no client counts as not being in a room.
bool InRoom() {
    const realtime::RoomClient* client = FindRoomClient();
    return client && client->inRoom();
}

}  // namespace

void hv_FriendListUI::Awake() {
    DefineInvokable("HideLog", [this] { HideLog(); });
    if (engine::Text* t = m_widgets.logText.get()) {
        t->setText({});
        // A fade of zero length hides the line at once, before the first message.
        t->CrossFadeAlpha(0.0f, 0.0f);
    }
}

void hv_FriendListUI::Start() {
    if (!FriendManager.get()) FriendManager = hv_FriendList::Instance();
    onlineFirst = SortOnline;
    // Also makes the first build of the rows, so FriendManager has to be set before it.
    SetOnlineFirst(onlineFirst);
    const realtime::RoomClient* client = FindRoomClient();
    if (engine::GameObject* panel = m_widgets.panel.get(); panel && !(client && client->isConnected()))
        panel->SetActive(false);
}

std::vector<hv_FriendInfo*> hv_FriendListUI::rows() const {
    std::vector<hv_FriendInfo*> out;
    // A destroyed row can still be reached for a while, so the destroying flag is tested as well
    // as the reference.
    for (const auto& row : cacheFriendsInfo)
        if (hv_FriendInfo* r = row.get(); r && !r->gameObject().isDestroying()) out.push_back(r);
    return out;
}

void hv_FriendListUI::CleanCacheList() {
    for (hv_FriendInfo* row : rows()) engine::Destroy(row->gameObject());
    cacheFriendsInfo.clear();
}

void hv_FriendListUI::UpdateFriendList(bool instance) {
    hv_FriendList* manager = FriendManager.get();
    // Nothing is rebuilt or counted inside a room; the rows stay as they were.
    if (!manager || InRoom()) return;
    const std::vector<realtime::FriendInfo>& answer = manager->FriendList;
    if (instance) {
        CleanCacheList();
        engine::Transform* parent = m_widgets.rowPanel.get();
        auto add = [&](const realtime::FriendInfo& info) {
            if (!parent || !manager->haveThisPlayerAsFriend(info.userId)) return;
            hv_FriendInfo& row = hv_FriendInfo::Build(*parent, info.userId);
            row.GetInfo(info);
            cacheFriendsInfo.emplace_back(&row);
        };
        // With online first the answer is walked twice, which keeps its order within each group: A
        // offline, B online, C offline, D online gives B, D, A, C. Otherwise this single pass adds
        // everyone in the answer's order.
        for (const auto& info : answer)
            if (!onlineFirst || info.isOnline) add(info);
        if (onlineFirst)
            for (const auto& info : answer)
                if (!info.isOnline) add(info);
        manager->WaitForEvent = false;
    } else {
        std::vector<engine::Ref<hv_FriendInfo>> kept;
        for (hv_FriendInfo* row : rows()) {
            // May destroy the row when its friend is not in the answer, hence the check that
            // follows. Rows are not sorted again here: a friend who comes online keeps the same
            // place until the next rebuild.
            row->RefreshInfo(answer);
            if (!row->gameObject().isDestroying()) kept.emplace_back(row);
        }
        cacheFriendsInfo = std::move(kept);
    }
    UpdateCount();
}

// Counts the records of the latest answer, not the names in the list, so two online out of five
// answered shows "2/5" even if a sixth name was just added.
void hv_FriendListUI::UpdateCount() {
    const hv_FriendList* manager = FriendManager.get();
    if (!manager) return;
    OnlineCount = 0;
    for (const auto& info : manager->FriendList) OnlineCount += info.isOnline ? 1 : 0;
    if (engine::Text* t = m_widgets.countLabel.get())
        t->setText(fmt::format("{}/{}", OnlineCount, manager->FriendList.size()));
    if (engine::Text* t = m_widgets.onlineCountLabel.get()) t->setText(std::to_string(OnlineCount));
}

void hv_FriendListUI::OnUpdatedFriendList() {
    const realtime::RoomClient* client = FindRoomClient();
    const hv_FriendList* manager = FriendManager.get();
    if (!manager || !client || !client->isConnected() || client->inRoom()) return;
    // A friend added while an earlier look-up was out has no row yet: rebuild for it too.
    const bool newFriend = std::any_of(manager->FriendList.begin(), manager->FriendList.end(),
                                       [&](const realtime::FriendInfo& info) { return !hasThisFriend(info.userId); });
    // Rebuilds when there are no rows yet, when the list changed here, or when a record has no
    // row. A friend who only went offline or joined a room needs just a refresh.
    UpdateFriendList(rows().empty() || manager->WaitForEvent || newFriend);
}

void hv_FriendListUI::SetShow() {
    isShow = !isShow;
    if (engine::GameObject* panel = m_widgets.panel.get()) panel->SetActive(isShow);
}

void hv_FriendListUI::SetOnlineFirst(bool first) {
    onlineFirst = first;
    if (engine::Text* arrow = m_widgets.sortArrow.get()) arrow->setText(first ? "up" : "down");
    // A rebuild is needed because a refresh would keep the old order.
    UpdateFriendList(true);
}

void hv_FriendListUI::ShowLog(const std::string& log) {
    // Drops the hide still pending from an earlier message. With messages at 0 s and 2 s, the
    // second would otherwise fade at 3 s instead of 5 s.
    CancelInvoke("HideLog");
    if (engine::Text* t = m_widgets.logText.get()) {
        t->setText(log);
        t->CrossFadeAlpha(1.0f, 0.7f);
    }
    Invoke("HideLog", 3.0f);
}

void hv_FriendListUI::HideLog() {
    if (engine::Text* t = m_widgets.logText.get()) t->CrossFadeAlpha(0.0f, 1.0f);
}

// Compares with the row object's name, which Build sets to the full user id, because the visible
// label may differ from it.
bool hv_FriendListUI::hasThisFriend(const std::string& fname) const {
    for (hv_FriendInfo* row : rows())
        if (row->gameObject().name() == fname) return true;
    return false;
}

}  // namespace game
