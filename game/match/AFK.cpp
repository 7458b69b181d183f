/*
 * Measures how long the local player has given no input, shows a countdown near the limit and
 * leaves the match once the limit has passed. Awake takes the limit from the settings and disables
 * the component when detection is off or there are no settings.
 */
#include "game/match/AFK.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/input/Cursor.h"
#include "engine/input/Input.h"
#include "game/core/GameData.h"
#include "game/core/GameTexts.h"
#include "game/match/GameManager.h"
#include "game/network/NetworkEvents.h"
#include "game/ui/UIReferences.h"
#include "realtime/scene/Network.h"

namespace game {

void hv_AFK::Awake() {
    hv_ManagedBehaviour::Awake();
    const hv_GameData* data = hv_GameData::Instance();
    if (data) AFKTimeLimit = data->AFKTimeLimit;
    lastInput = static_cast<float>(engine::Time::time());
    oldMousePosition = engine::Input::mousePosition();
    if (!data || !data->DetectAFK) setEnabled(false);
}

void hv_AFK::OnUpdate() {
    const float now = static_cast<float>(engine::Time::time());
    const engine::Vector3 mouse = engine::Input::mousePosition();
    auto* manager = hv_GameManager::Instance();
    // Having no manager or local player counts as input, so idle time does not build up before the
    // player exists.
    const bool input = !manager || !manager->LocalPlayer() || engine::Input::anyKeyDown() || engine::Input::anyKey() ||
                       mouse != oldMousePosition;
    if (input) {
        lastInput = now;
        if (Watching) {
            countdownShown = false;
            Watching = false;
        }
    } else if (now - lastInput > AFKTimeLimit * 0.5f) {
        Watching = true;
    }
    oldMousePosition = mouse;
    const float remaining = AFKTimeLimit - (now - lastInput);
    if (now > lastInput + AFKTimeLimit - WarningSeconds && remaining >= 0.0f) {
        countdownShown = true;
        // Rounded up: with a limit of 60, 52.5 s idle leaves 7.5 and shows 8.
        countdownText = fmt::format(fmt::runtime(hv_GameTexts::AFKWarning), static_cast<int>(std::ceil(remaining)));
    }
    if (hv_UIReferences* hub = hv_UIReferences::Instance()) hub->SetIdleWarning(countdownText, countdownShown);
    if (now > lastInput + AFKTimeLimit && !Leaving) {
        engine::Cursor::setLockState(engine::CursorLockMode::None);
        // Raised before leaving, so the reason is already recorded when the room is left.
        hv_NetworkEvents::CreateIfAbsent().hasAFKKick = true;
        LeaveMatch();
        Leaving = true;
    }
}

void hv_AFK::LeaveMatch() {
    if (realtime::Network::isConnected()) {
        (void)realtime::Network::LeaveRoom();
        return;
    }
    // Without a connection there is no room to leave, so the menu is loaded directly.
    const hv_GameData* data = hv_GameData::Instance();
    engine::SceneManager::LoadScene(data ? data->MainMenuScene : std::string("MainMenu"));
}

}  // namespace game
