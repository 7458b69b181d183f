// The report side of hv-client: what a frame showed (for tests and bug reports), the script's widget actions and
// snapshots, the conditions that end a run, and turning toward the other players.
#include <algorithm>
#include <cstdio>

#include <SDL.h>

#include "apps/hv-client/ClientApp.h"
#include "apps/hv-client/ClientAppImpl.h"
#include "client/Screenshot.h"
#include "engine/Engine.h"
#include "engine/animation/HumanoidRig.h"
#include "engine/audio/AudioListener.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIQuery.h"
#include "game/bots/AIShooterAgent.h"
#include "game/match/GameManager.h"
#include "game/player/FirstPersonController.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunManager.h"

namespace hvclient {

namespace {

// Gives an array of three numbers; alpha is left out.
nlohmann::json ColorJson(const engine::Color& c) { return {c.r, c.g, c.b}; }

}  // namespace

// Carries out the widget actions due at the current frame, in the order the script hands them
// over. It runs after the tick, so it acts on widgets as that frame left them.
void ClientApp::Impl::RunUiActions() {
    const engine::UIQuery ui;
    for (const client::UiAction& action : script.TakeUiActions(engine::Time::frameCount())) {
        bool done = false;
        if (action.verb == "click") done = ui.Click(action.path);
        // Any value other than "on" switches the toggle off.
        if (action.verb == "toggle") done = ui.SetToggle(action.path, action.value == "on");
        if (action.verb == "slider") done = ui.SetSlider(action.path, std::stof(action.value));
        if (action.verb == "type") done = ui.Retype(action.path, action.value, true);
        if (action.verb == "snapshot") {
            // The path serves as the snapshot's name here, and a second snapshot of the same name
            // replaces the first. It holds null if the player has no body at that moment.
            snapshots[action.path] = PlayerReport();
            done = true;
        }
        // An unknown verb also ends up here, since none of the tests above set `done`. The message
        // is only a notice; the remaining actions still run.
        if (!done)
            std::fprintf(stderr, "hv-client: script: ui %s %s did nothing\n", action.verb.c_str(), action.path.c_str());
    }
}

// Fields are added only for the components found, so a reader has to expect gaps: without a
// current gun the weapon index may be there while bullets, aiming and reloading are missing.
nlohmann::json ClientApp::Impl::PlayerReport() const {
    game::hv_GameManager* gm = game::hv_GameManager::Instance();
    if (!gm || !gm->LocalPlayer()) return nullptr;
    engine::GameObject* body = gm->LocalPlayer();
    const engine::Vector3 at = body->transform().position();
    const engine::Vector3 ahead = body->transform().forward();
    nlohmann::json p = {{"position", {at.x, at.y, at.z}}, {"forward", {ahead.x, ahead.y, ahead.z}}};
    if (auto* guns = body->GetComponentInChildren<game::hv_GunManager>()) {
        p["weapon"] = guns->currentWeaponIndex;
        if (game::hv_Gun* gun = guns->CurrentGun.get()) {
            p["bullets"] = gun->bulletsLeft;
            p["aiming"] = gun->isAiming;
            p["reloading"] = gun->inReloadMode;
        }
    }
    if (auto* controller = body->GetComponentInChildren<game::hv_FirstPersonController>()) {
        p["crouching"] = controller->Crounching;
        p["grounded"] = controller->isGrounded();
    }
    return p;
}

// Either condition is enough, and with neither given this is always false. It opens its own scope
// because Frame calls it after its own has closed.
bool ClientApp::Impl::Met() const {
    engine::World::Scope scope(*world);
    if (!o.until.empty() && engine::UIQuery().IsVisible(o.until)) return true;
    return !o.untilText.empty() && ShowsText(o.untilText);
}

bool ClientApp::Impl::ShowsText(const std::string& part) const {
    // Matches any part of a visible text, with case respected: "Win" is found in "Winner" but not
    // in "winner".
    for (const engine::Text* text : engine::FindObjectsOfType<engine::Text>())
        if (text->isVisible() && text->plainText().find(part) != std::string::npos) return true;
    return false;
}

// Turns the local player toward the nearest other body with mouse movement, as a person's hand would.
void ClientApp::Impl::FaceOthers() {
    game::hv_GameManager* gm = game::hv_GameManager::Instance();
    engine::GameObject* body = gm ? gm->LocalPlayer() : nullptr;
    if (!body) return;
    const engine::Vector3 at = body->transform().position();
    const engine::Transform* nearest = nullptr;
    float best = 0.0f;
    for (engine::HumanoidRig* rig : engine::FindObjectsOfType<engine::HumanoidRig>()) {
        const engine::Transform& other = rig->transform().root();
        // Comparing roots leaves out every rig in the local player's own hierarchy, not just one
        // on the body object itself.
        if (&other == &body->transform().root()) continue;
        const float distance = (other.position() - at).magnitude();
        if (!nearest || distance < best) {
            nearest = &other;
            best = distance;
        }
    }
    if (!nearest) return;
    const engine::Vector3 ahead = body->transform().forward(), towards = nearest->position() - at;
    // Both headings are measured in the ground plane, so height plays no part. Facing (0, 0, 1) is
    // 0 degrees and a target toward (1, 0, 1) is at 45, which gives an error of 45.
    const float error = engine::Mathf::DeltaAngle(engine::Mathf::Atan2(ahead.x, ahead.z) * engine::Mathf::Rad2Deg,
                                                  engine::Mathf::Atan2(towards.x, towards.z) * engine::Mathf::Rad2Deg);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    // The angle in degrees is used directly as mouse counts, at most 60 a frame: an error of 150
    // becomes 60. The cast drops the fraction, so below one degree the result is 0 and no event is
    // sent, which lets the view settle.
    motion.motion.xrel = static_cast<int>(std::clamp(error, -60.0f, 60.0f));
    if (motion.motion.xrel != 0) input->HandleEvent(motion, false, false);
}

// Describes the current state of the world and the last drawn frame, so it needs a successful
// Start. Screen positions for the crosshair, touch buttons and bodies are turned to count y from
// the top, to match a screenshot.
nlohmann::json ClientApp::Report() {
    engine::World::Scope scope(*m->world);
    nlohmann::json r;
    r["scene"] = engine::SceneManager::activeSceneName();
    r["frames"] = m_stats.frames;
    r["framesPerSecond"] = m_stats.framesPerSecond();
    r["cpuMsPerFrame"] = m_stats.cpuMsPerFrame();
    r["drawCalls"] = m_stats.lastDrawCalls;
    r["widgets"] = m->painter.widgetsDrawn();
    r["width"] = m->screenWidth;
    r["height"] = m->screenHeight;
    r["touchControls"] = m->touch->enabled();
    nlohmann::json layout = nlohmann::json::array();
    for (const client::UiPainter::Placed& p : m->painter.placed())
        layout.push_back({{"name", p.name},
                          {"x", p.x},
                          {"y", p.y},
                          {"w", p.w},
                          {"h", p.h},
                          {"overlay", p.region == client::UiRegion::Overlay},
                          {"scrolls", p.scrolls}});
    r["layout"] = layout;
    nlohmann::json texts = nlohmann::json::array();
    for (const engine::Text* text : engine::FindObjectsOfType<engine::Text>())
        if (text->isVisible() && !text->plainText().empty()) texts.push_back(text->plainText());
    r["texts"] = texts;
    const engine::UIQuery ui;
    r["crosshair"] = nullptr;
    // The crosshair stays null while it is missing or inactive in the hierarchy.
    if (engine::GameObject* cross = ui.Find("Crosshair"); cross && cross->activeInHierarchy())
        if (auto* rect = cross->GetComponent<engine::RectTransform>()) {
            const engine::UIRect box = rect->GetWorldRect();
            // The centre of the box, flipped: at a screen height of 720, a box at y 350 that is 20
            // high gives 720 - 360 = 360.
            r["crosshair"] = {box.x + box.width * 0.5f, m->screenHeight - (box.y + box.height * 0.5f)};
        }
    r["player"] = m->PlayerReport();
    r["snapshots"] = m->snapshots;
    nlohmann::json buttons = nlohmann::json::object();
    for (const engine::TouchButton& button : m->touch->layout().buttons) {
        const engine::Vector2 c = button.area.center();
        // Button centres are given as fractions of the screen, so they hold at any window size: x
        // 1152 on a width of 1280 is 0.9. The minimum of 1 avoids a division by zero while no size
        // is known yet.
        buttons[button.name] = {c.x / static_cast<float>(std::max(m->screenWidth, 1)),
                                1.0f - c.y / static_cast<float>(std::max(m->screenHeight, 1))};
    }
    r["touchButtons"] = buttons;
    // Bodies the camera sees (in front, on screen, nothing solid in between): where and in which colour.
    nlohmann::json bodies = nlohmann::json::array();
    // The camera drawn last is the one on top: the player's eye in a match.
    const std::vector<engine::Camera*> cameras = engine::Camera::allCameras();
    if (engine::Camera* camera = cameras.empty() ? nullptr : cameras.back()) {
        const engine::Vector3 eye = camera->transform().position();
        const auto note = [&](const engine::Vector3& at, const engine::Color& color, const engine::GameObject& owner) {
            const engine::Vector3 screen = camera->WorldToScreenPoint(at);
            // Drops points behind the camera or no more than half a unit in front of it, and those
            // outside the picture.
            if (screen.z <= 0.5f || screen.x < 0 || screen.y < 0 || screen.x >= m->screenWidth ||
                screen.y >= m->screenHeight)
                return;
            const engine::Vector3 towards = at - eye;
            const float distance = towards.magnitude();
            engine::RaycastHit hit;
            // Something solid in between that is not the body itself.
            if (engine::Physics::Raycast(eye, towards / distance, hit, distance) && hit.distance < distance - 0.6f &&
                (!hit.gameObject() || &hit.gameObject()->transform().root() != &owner.transform().root()))
                return;
            bodies.push_back({{"x", screen.x},
                              {"y", m->screenHeight - screen.y},
                              {"distance", distance},
                              {"color", ColorJson(color)}});
        };
        for (engine::HumanoidRig* rig : engine::FindObjectsOfType<engine::HumanoidRig>()) {
            const engine::Transform* chest = rig->GetBone(engine::HumanBodyBones::Chest);
            // The rig sharing the camera's root is the viewer's own body and is not listed.
            if (!chest || &rig->transform().root() == &camera->transform().root()) continue;
            note(chest->position(), TeamColor(BodyTeam(*rig)), rig->gameObject());
        }
        // These agents are noted by a point 1.2 above their position, as there is no chest bone to
        // ask for.
        for (game::hv_AIShooterAgent* agent : engine::FindObjectsOfType<game::hv_AIShooterAgent>())
            note(agent->transform().position() + engine::Vector3(0.0f, 1.2f, 0.0f), TeamColor(agent->AITeam),
                 agent->gameObject());
    }
    r["bodies"] = bodies;
    // The settings as they are in effect (read back from where they act, not from the stored values).
    nlohmann::json applied;
    applied["effectsVolume"] = m->audio->effectsVolume();
    applied["masterVolume"] = engine::AudioListener::volume();
    applied["fog"] = m->renderer->fog();
    applied["particles"] = m->renderer->particles();
    applied["fullscreen"] = m->window.fullscreen();
    applied["settingsOpen"] = m->settingsScreen->open();
    // Stays null until the local player has a body with a controller, because the value is read
    // from that controller.
    applied["sensitivity"] = nullptr;
    if (game::hv_GameManager* gm = game::hv_GameManager::Instance(); gm && gm->LocalPlayer())
        if (auto* controller = gm->LocalPlayer()->GetComponentInChildren<game::hv_FirstPersonController>())
            applied["sensitivity"] = controller->m_MouseLook.Sensitivity;
    nlohmann::json keys;
    for (const client::KeyAction& action : m->input->bindings().actions())
        keys[action.name] = engine::ToString(action.pressed);
    applied["bindings"] = keys;
    r["settings"] = applied;
    r["ui"] = ui.Dump();
    return r;
}

// Marks the record as taken first, so Frame does not take another at the end of the linger. The
// screenshot is written at once, while the report is kept as text until Run writes it, so both
// show this frame however long the run goes on.
void ClientApp::TakeRecord() {
    m->recorded = true;
    if (!m->o.screenshot.empty()) client::WriteScreenshot(m->o.screenshot, m->screenWidth, m->screenHeight);
    if (!m->o.report.empty()) m->record = Report().dump(2);
}

}  // namespace hvclient
