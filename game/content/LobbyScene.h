#pragma once
// The lobby scene: the lobby controller with its chat, the friends list, the lobby's interface and the waiting
// room (game/content/WaitingRoomScene.h), every widget under a fixed object name so that tests and the headless
// runner drive it with engine::UIQuery ("PlayerNameWindow/NameField", "CreateRoom/CreateButton",
// "RoomList/RoomRow/JoinButton", "WaitingRoomUI/ReadyButton" ...).
#include <string>

namespace engine {
class World;
}

namespace game {

/// Builds the lobby into the active scene.
void BuildLobbyScene();
/// Registers the lobby scene under `name` (the settings asset's MainMenuScene when empty) and the waiting room's
/// row template.
void RegisterLobbyScene(engine::World& world, std::string name = {});

}  // namespace game
