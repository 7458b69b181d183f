#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "game/network/NetworkHelper.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace game {

class hv_WaitingPlayerUI;

/// The waiting-room screen: the room's settings, the players by team with their ready marks, the master's start
/// button and everybody else's ready button, the loading notice and the leave confirmation. Rows are built from
/// the template WaitingPlayerTemplate under PlayerListPanel.
class hv_WaitingRoomUI : public hv_NetworkHelper {
public:
    /// The scene's screen; null when there is none.
    static hv_WaitingRoomUI* Instance();

    engine::Ref<engine::GameObject> Content;
    std::string WaitingPlayerTemplate = "WaitingPlayer";
    engine::Ref<engine::GameObject> LoadingMapUI, StartScreen, LeaveConfirmUI, PlayerListPanel;
    engine::Ref<engine::Text> RoomNameText, MapNameText, GameModeText, TimeText, GoalText, BotsText, FriendlyFireText,
            PlayerCountText;
    engine::Ref<engine::Image> MapPreview;
    std::array<engine::Ref<engine::GameObject>, 2> PlayerListHeaders;
    /// 0: the master's start button; 1: the others' ready button.
    std::array<engine::Ref<engine::Button>, 2> readyButtons;
    /// The rows shown now.
    std::vector<engine::Ref<hv_WaitingPlayerUI>> playerListCache;

    void Show();
    void Hide();
    bool isShown() const;
    /// The loading notice (the match is starting).
    void ShowLoadingMap();
    /// Rebuilds the rows: by team under the two headers, or everybody in a one-team mode (where the master
    /// moves every player onto the single side).
    void InstancePlayerList();
    void SetPlayerToList(realtime::NetworkPlayer player);
    void UpdateRoomInfoUI();
    void UpdatePlayerCount();
    void UpdateAllPlayersStates();
    /// The ready button.
    void SetLocalReady();
    /// The start button (master only).
    void MasterStartTheGame();
    /// The leave button (unconfirmed: asks) and its confirmation.
    void LeaveRoom(bool comfirmed);

private:
    void ClearRows();
};

}  // namespace game
