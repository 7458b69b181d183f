/*
 * Gives game objects made sounds by putting clips from one sound bank into their empty clip
 * fields, and plays explosions and interface clicks itself. Frame drives it: each call walks the
 * world's objects once, looks for new explosions, and on some calls also fills guns, players and
 * pick-ups. Filled objects then need nothing more from here, while explosions already played are
 * remembered so that each sounds once. PlayClick stands apart and keeps its own source.
 */
#include "apps/hv-client/GeneratedSounds.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/pickups/AmmoKit.h"
#include "game/pickups/DropDelivery.h"
#include "game/pickups/ItemManager.h"
#include "game/player/FirstPersonController.h"
#include "game/player/PlayerHealthManager.h"
#include "game/weapons/ExplosionDamage.h"
#include "game/weapons/Gun.h"
#include "game/weapons/WeaponAnimation.h"

namespace hvclient {

namespace {

using client::SynthSound;

// Only an empty slot is written, so a clip the game brought along stays, and repeating the pass
// over an object changes nothing.
void Fill(std::shared_ptr<engine::AudioClip>& clip, const std::shared_ptr<engine::AudioClip>& made) {
    if (!clip) clip = made;
}

// Families not named here share the rifle shot. A grenade would land there too, which is why
// FillGuns tests for it before asking.
SynthSound ShotOf(game::GunType family) {
    switch (family) {
    case game::GunType::Shotgun: return SynthSound::ShotgunShot;
    case game::GunType::Sniper: return SynthSound::SniperShot;
    case game::GunType::Pistol: return SynthSound::PistolShot;
    case game::GunType::Knife: return SynthSound::KnifeSwing;
    default: return SynthSound::RifleShot;
    }
}

}  // namespace

// The counter is tested before it goes up, so clips are filled on the very first call and then on
// every fifteenth after it; at 60 frames a second that is every 0.25 s.
void GeneratedSounds::Frame() {
    // New objects get their clips within a quarter of a second (before a new body can fire); explosions are
    // heard on the frame they appear. One walk over the objects does both.
    const bool fill = m_frames++ % FillEvery == 0;
    // References to destroyed explosions read as null and are dropped here, so the list holds no
    // more than the explosions still alive.
    std::erase_if(m_heard, [](const engine::Ref<game::hv_ExplosionDamage>& e) { return !e.get(); });
    std::vector<game::hv_ExplosionDamage*> explosions;
    engine::World::current().ForEachObject([&](engine::GameObject& object) {
        if (fill) {
            FillGuns(object);
            FillPlayers(object);
            FillPickUps(object);
        }
        // Only explosions on active objects count, though inactive objects do get their clips
        // above. An explosion that starts out inactive is heard on the first frame it is found
        // active.
        if (object.activeInHierarchy())
            for (game::hv_ExplosionDamage* explosion : object.GetComponents<game::hv_ExplosionDamage>())
                explosions.push_back(explosion);
        return true;
    });
    // Heard after the walk: playing one creates an object.
    for (game::hv_ExplosionDamage* explosion : explosions) Hear(*explosion);
}

void GeneratedSounds::FillGuns(engine::GameObject& object) {
    for (game::hv_Gun* gun : object.GetComponents<game::hv_Gun>()) {
        // A grenade is thrown, not fired: its sound is the explosion's.
        if (gun->fireMode != game::GunType::Grenade) Fill(gun->FireSound, m_bank.Get(ShotOf(gun->fireMode)));
        // These two apply to grenades as well; only the shot is left out for them.
        Fill(gun->DryFireSound, m_bank.Get(SynthSound::DryFire));
        Fill(gun->ReloadSound, m_bank.Get(SynthSound::Reload));
    }
    for (game::hv_WeaponAnimation* animation : object.GetComponents<game::hv_WeaponAnimation>()) {
        Fill(animation->Reload_1, m_bank.Get(SynthSound::Reload));
        Fill(animation->Reload_2, m_bank.Get(SynthSound::Reload));
        Fill(animation->Reload_3, m_bank.Get(SynthSound::Reload));
    }
}

void GeneratedSounds::FillPlayers(engine::GameObject& object) {
    for (game::hv_PlayerHealthManager* health : object.GetComponents<game::hv_PlayerHealthManager>()) {
        // The list is tested as a whole: one that holds any entry is left as it is, even if it has
        // fewer sounds than others.
        if (health->HitsSound.empty()) health->HitsSound = {m_bank.Get(SynthSound::Hit)};
        if (health->InjuredSounds.empty()) health->InjuredSounds = {m_bank.Get(SynthSound::Hit)};
    }
    for (game::hv_FirstPersonController* controller : object.GetComponents<game::hv_FirstPersonController>()) {
        Fill(controller->jumpSound, m_bank.Get(SynthSound::Footstep));
        Fill(controller->landSound, m_bank.Get(SynthSound::Land));
        // A kind of ground without steps of its own gets the made step (the library is shared with the body).
        if (game::hv_FootStepsLibrary* steps = controller->FootStepLibrary.get())
            for (game::hv_FootStepsLibrary::ClipList* list :
                 {&steps->m_FootstepSounds, &steps->DirtStepSounds, &steps->WatertepSounds, &steps->MetalStepSounds})
                if (list->empty()) list->push_back(m_bank.Get(SynthSound::Footstep));
    }
}

void GeneratedSounds::FillPickUps(engine::GameObject& object) {
    for (game::hv_ItemManager* items : object.GetComponents<game::hv_ItemManager>())
        Fill(items->PickSound, m_bank.Get(SynthSound::PickUp));
    for (game::hv_AmmoKit* kit : object.GetComponents<game::hv_AmmoKit>())
        Fill(kit->PickSound, m_bank.Get(SynthSound::PickUp));
    for (game::hv_DropDelivery* drop : object.GetComponents<game::hv_DropDelivery>())
        Fill(drop->DropSound, m_bank.Get(SynthSound::Land));
}

// Compares object identity, not position, so two explosions in the same place both sound. The
// explosion is noted as heard on its first frame, and later frames return early; the sound stays
// where the explosion was at that moment.
void GeneratedSounds::Hear(game::hv_ExplosionDamage& explosion) {
    const bool heard =
            std::any_of(m_heard.begin(), m_heard.end(), [&](const auto& e) { return e.get() == &explosion; });
    if (heard) return;
    m_heard.emplace_back(explosion);
    engine::AudioSource::PlayClipAtPoint(m_bank.Get(SynthSound::Explosion), explosion.transform().position());
}

void GeneratedSounds::PlayClick() {
    // The source is made at the first click and made again if its object has been destroyed, since
    // the reference then reads as null.
    if (!m_interface.get()) {
        engine::GameObject& object = engine::GameObject::Create("InterfaceSounds");
        // Keeps the object through scene loads, so a click that also changes the scene is not cut
        // off with the old one.
        engine::DontDestroyOnLoad(object);
        auto& source = object.AddComponent<engine::AudioSource>();
        source.setPlayOnAwake(false);
        // A blend of 0 is fully 2D: the click is equally loud wherever the listener stands.
        source.setSpatialBlend(0.0f);
        m_interface = source;
    }
    m_interface->PlayOneShot(m_bank.Get(SynthSound::UiClick));
}

}  // namespace hvclient
