#pragma once
// The waiting room's part of the lobby scene: its logic object, its screen (every widget named for
// engine::UIQuery: "WaitingRoomUI/StartButton", "WaitingRoomUI/ReadyButton", "PlayerListPanel/WaitingPlayer" ...)
// and the row template.
#include <string>

namespace engine {
class CanvasGroup;
class World;
}  // namespace engine

namespace game {

class hv_WaitingRoom;

/// Registers the row template "WaitingPlayer" (name, team colour, ready and master markers, kick button).
void RegisterWaitingRoomTemplates(engine::World& world);
/// Builds the waiting room into the active scene, hidden until a room is entered. `blackCover` is the lobby's
/// black cover (none: the waiting room builds its own).
hv_WaitingRoom& BuildWaitingRoom(engine::CanvasGroup* blackCover = nullptr);
/// Registers the templates and a scene named `sceneName` that holds the waiting room, the network callbacks hub
/// and the game's network events: the lobby scene where no lobby builds one around it (headless runs and tests).
void RegisterWaitingRoomScene(engine::World& world, const std::string& sceneName);

}  // namespace game
