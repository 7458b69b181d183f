/*
 * Throws the object that calls an air drop. The class is read once at the start and picks the kit
 * number; the thrown caller carries that number and the delay.
 */
#include "game/pickups/ThrowKits.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "game/core/GameData.h"
#include "game/core/GameInput.h"
#include "game/network/Extensions.h"
#include "game/pickups/DropCaller.h"

namespace game {

int hv_ThrowKits::KitFor(PlayerClass playerClass) {
    return playerClass == PlayerClass::Assault || playerClass == PlayerClass::Recon ? 1 : 0;
}

void hv_ThrowKits::Start() { m_class = hv_Extensions::GetSavePlayerClass(); }

void hv_ThrowKits::OnUpdate() {
    const hv_GameData* data = hv_GameData::Instance();
    // Typing the throw key's letter in the chat must not throw a caller.
    if ((data && data->isChating) || AmountOfKits < 1 || DropCallerTemplate.empty()) return;
    if (hv_Game::Input::GetKeyDown(ThrowKey)) ThrowCaller(KitFor(m_class));
}

void hv_ThrowKits::ThrowCaller(int id) {
    // Checked here as well because other code can call this directly.
    if (AmountOfKits < 1) return;
    AmountOfKits -= 1;
    const engine::Vector3 from = InstancePoint ? InstancePoint->position() : transform().position();
    engine::GameObject* caller = engine::Instantiate(DropCallerTemplate, from, engine::Quaternion::identity());
    if (!caller) return;
    hv_DropCaller* call = caller->GetComponent<hv_DropCaller>();
    if (!call) call = &caller->AddComponent<hv_DropCaller>();
    call->SetUp(id, CallDelay);
    // A continuous force added once acts for one physics step: 500 on a mass of 0.5 is an
    // acceleration of 1000 during that step.
    if (auto* body = caller->GetComponent<engine::Rigidbody>())
        body->AddForce(transform().forward() * ForceImpulse, engine::ForceMode::Force);
    if (SpawnSound) engine::AudioSource::PlayClipAtPoint(SpawnSound, transform().position(), 1.0f);
}

}  // namespace game
