#pragma once
#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "realtime/scene/NetworkPlayer.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace game {

/// One player's row of the waiting room: name, team colour, ready marker, master marker and the master's kick
/// button.
class hv_WaitingPlayerUI : public engine::Behaviour {
public:
    engine::Ref<engine::Text> NameText;
    engine::Ref<engine::Image> LevelImg;
    engine::Ref<engine::Image> TeamColorImg;
    engine::Ref<engine::GameObject> ReadyUI;
    engine::Ref<engine::Button> KickButton;
    engine::Ref<engine::GameObject> MasterClientUI;
    /// The player shown.
    realtime::NetworkPlayer ThisPlayer;

    /// Shows `player` (the name escaped and bounded: players choose their names).
    void SetInfo(realtime::NetworkPlayer player);
    /// The ready marker: whether the player is in the waiting room's ready list.
    void UpdateState();
    /// The kick button: the master removes this player (event 101, reliable).
    void Kick();
};

}  // namespace game
