#pragma once
// The waiting room's part of the lobby scene (game/content/LobbyScene.cpp builds it in): its logic object, its
// screen (every widget named for engine::UIQuery: "WaitingRoomUI/StartButton", "WaitingRoomUI/ReadyButton",
// "PlayerListPanel/WaitingPlayer" ...) and the row template.

namespace engine {
class CanvasGroup;
class World;
}  // namespace engine

namespace game {

class hv_WaitingRoom;

/// Registers the row template "WaitingPlayer" (name, team colour, ready and master markers, kick button).
void RegisterWaitingRoomTemplates(engine::World& world);
/// Builds the waiting room into the active scene, hidden until a room is entered. `blackCover` is the lobby's
/// black cover (none: the waiting room builds its own, for rigs without a lobby).
hv_WaitingRoom& BuildWaitingRoom(engine::CanvasGroup* blackCover = nullptr);

}  // namespace game
