/*
 * Ties each pool name to a template and a number of copies in one table, which serves twice: for
 * registering the plain markers and for listing the pool's rings. The bullet and the muzzle flash
 * need components, so they have builders of their own. A ring names its template by string, so a
 * name changed in one place has to change in the other.
 */
#include "game/content/ShotTemplates.h"

#include <array>
#include <string>
#include <utility>

#include "engine/Engine.h"
#include "engine/render/ParticleSystem.h"
#include "game/weapons/Bullet.h"

namespace game {

namespace {

// Pool name, template name, copies. Shots into the open fly 5 s, so the bullet ring is sized for many shooters.
struct ShotRing {
    const char* name;
    const char* templateName;
    int copies;
};
// At 5 s of flight, 200 bullets cover 40 shots a second into the open before a flying one has to
// be reused.
constexpr std::array<ShotRing, 9> ShotRings{{
        {"bullet", "Bullet", 200},
        {"muzzleflash", "MuzzleFlash", 24},
        {"decal", "Decal", 40},
        {"decalw", "DecalWood", 20},
        {"decalc", "DecalConcrete", 20},
        {"decalm", "DecalMetal", 20},
        {"decals", "DecalSoil", 20},
        {"decalwt", "DecalWater", 20},
        {"blood", "Blood", 20},
}};

}  // namespace

void RegisterShotTemplates(engine::World& world) {
    world.templates().Register("Bullet", [](engine::World&) -> engine::GameObject& {
        engine::GameObject& bullet = engine::GameObject::Create("Bullet");
        bullet.AddComponent<hv_Bullet>();
        return bullet;
    });
    world.templates().Register("MuzzleFlash", [](engine::World&) -> engine::GameObject& {
        engine::GameObject& flash = engine::GameObject::Create("MuzzleFlash");
        auto& effect = flash.AddComponent<engine::ParticleSystem>();
        // One short burst; the flash then switches itself off, which hands it back to the pool.
        effect.main().duration = 0.05f;
        effect.main().loop = false;
        effect.main().playOnAwake = false;
        effect.main().startLifetime = engine::MinMaxRange{0.05f};
        effect.main().stopAction = engine::ParticleSystemStopAction::Disable;
        effect.emission().rateOverTime = 0.0f;
        // Six particles at time zero; with the continuous rate at zero this burst is the whole
        // effect.
        effect.emission().bursts = {{0.0f, 6}};
        return flash;
    });
    for (const ShotRing& ring : ShotRings) {
        const std::string kind = ring.templateName;
        // Both are registered above with their components; a bare object must not be registered
        // under the same names.
        if (kind == "Bullet" || kind == "MuzzleFlash") continue;
        const std::string templateName = ring.templateName;
        world.templates().Register(templateName, [templateName](engine::World&) -> engine::GameObject& {
            return engine::GameObject::Create(templateName);
        });
    }
}

std::vector<PreRegister> ShotPoolRegistrations() {
    std::vector<PreRegister> out;
    for (const ShotRing& ring : ShotRings) out.push_back({ring.name, ring.templateName, ring.copies});
    return out;
}

}  // namespace game
