// Weapons under load: a thousand bullets in flight over "Outpost", and what firing a full magazine of the
// assault rifle allocates once the pool, the scheduler and the audio are warm. Figures are printed as
// counters; nothing is asserted.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "engine/core/WorldRandom.h"
#include "engine/maps/MapData.h"
#include "engine/maps/MapLoader.h"
#include "engine/render/Camera.h"
#include "game/content/WeaponContent.h"
#include "game/content/WeaponObjects.h"
#include "game/core/GameData.h"
#include "game/core/UpdateManager.h"
#include "game/effects/ObjectPooling.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunHolder.h"

// Every allocation of the process goes through these, so a section can count what it allocates.
namespace {
std::atomic<long long> allocations{0};
}  // namespace

// Kept out of line: inlined into their callers, the compiler would pair `new` with `free` and warn.
[[gnu::noinline]] void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using engine::Vector3;

constexpr float FrameDt = 0.02f;
constexpr int BulletsInFlight = 1000;

engine::WorldConfig QuietConfig() {
    engine::WorldConfig config;
    config.persistPrefs = false;
    config.logLevel = "error";
    config.assetsDir = std::string(HV_SOURCE_DIR) + "/assets";
    return config;
}

/// Outpost built as a map scene with the weapons' content installed.
struct OutpostWorld {
    engine::World world{QuietConfig()};
    engine::World::Scope scope{world};
    engine::MapData map;
    bool ok = false;

    OutpostWorld() {
        game::InstallWeaponContent(world);
        engine::Result<engine::MapData> loaded = engine::LoadMapData(world, "Outpost");
        if (!loaded) {
            std::fprintf(stderr, "%s\n", loaded.error().message.c_str());
            return;
        }
        map = loaded.value();
        if (!engine::BuildMapScene(world, map)) return;
        engine::GameObject::Create("UpdateManager").AddComponent<game::hv_UpdateManager>();
        world.Tick(FrameDt);
        ok = game::hv_ObjectPooling::Instance() != nullptr;
    }
    ~OutpostWorld() { world.Shutdown(); }
};

/// Arms `bullet` for a flight from a spawn point at head height, level or slightly up or down.
void Launch(game::hv_Bullet& bullet, const std::vector<Vector3>& spawns, size_t index,
            engine::RandomGenerator& random) {
    const Vector3 from = spawns[index % spawns.size()] + Vector3(0, 1.6f, 0);
    Vector3 direction = random.onUnitSphere();
    direction.y *= 0.2f;
    bullet.transform().setPosition(from);
    bullet.transform().setRotation(engine::Quaternion::LookRotation(direction.normalized()));
    bullet.gameObject().SetActive(true);
    game::BulletData shot;
    shot.Speed = 200.0f;
    shot.MaxSpread = 1.0f;
    shot.Spread = 1.0f;
    shot.isNetwork = true;  // the flight and the ray casts, without hit-box damage
    bullet.SetUp(shot);
}

// One frame of the world with 1,000 bullets in flight; bullets that hit something are launched again between
// frames (outside the timing), so every timed frame moves and ray-casts a thousand.
void BM_BulletsInFlightOutpost(benchmark::State& state) {
    OutpostWorld w;
    if (!w.ok) {
        state.SkipWithError("Outpost did not build");
        return;
    }
    game::hv_ObjectPooling& pool = *game::hv_ObjectPooling::Instance();
    pool.RegisterObject("benchbullet", "Bullet", BulletsInFlight);
    std::vector<game::hv_Bullet*> bullets;
    for (const game::PoolObject& ring : pool.PoolObjectList)
        if (ring.Name == "benchbullet")
            for (const auto& copy : ring.PoolList) bullets.push_back(copy->GetComponent<game::hv_Bullet>());
    std::vector<Vector3> spawns;
    for (const engine::MapMarkerData* m : w.map.MarkersOfKind(engine::MapMarkerKind::Spawn))
        spawns.push_back(m->position);
    engine::RandomGenerator random(17);
    for (size_t i = 0; i < bullets.size(); ++i) Launch(*bullets[i], spawns, i, random);
    int64_t relaunched = 0;
    for (auto _ : state) {
        w.world.Tick(FrameDt);
        state.PauseTiming();
        for (size_t i = 0; i < bullets.size(); ++i) {
            if (bullets[i]->gameObject().activeSelf()) continue;
            Launch(*bullets[i], spawns, i, random);
            ++relaunched;
        }
        state.ResumeTiming();
    }
    state.counters["bullets"] = static_cast<double>(bullets.size());
    state.counters["hits/frame"] =
            state.iterations() ? static_cast<double>(relaunched) / static_cast<double>(state.iterations()) : 0.0;
}
BENCHMARK(BM_BulletsInFlightOutpost)->Unit(benchmark::kMicrosecond);

// The same frame without bullets: what the map scene costs by itself.
void BM_EmptyFrameOutpost(benchmark::State& state) {
    OutpostWorld w;
    if (!w.ok) {
        state.SkipWithError("Outpost did not build");
        return;
    }
    const long long before = allocations.load(std::memory_order_relaxed);
    for (auto _ : state) w.world.Tick(FrameDt);
    state.counters["allocs/frame"] =
            state.iterations() ? static_cast<double>(allocations.load(std::memory_order_relaxed) - before) /
                                         static_cast<double>(state.iterations())
                               : 0.0;
}
BENCHMARK(BM_EmptyFrameOutpost)->Unit(benchmark::kMicrosecond);

class BenchPlayer : public engine::Behaviour, public game::GunHolder {
public:
    engine::Camera* camera = nullptr;
    game::PlayerState ControllerState() const override { return game::PlayerState::Idle; }
    engine::Camera* PlayerCamera() override { return camera; }
};

// A full 30-round magazine of the assault rifle, one shot per 0.1 s frame, bullets flying over Outpost. The
// first magazine warms the pool, the scheduler and the audio up; each timed iteration then fires a magazine.
void BM_AssaultRifleMagazineAllocations(benchmark::State& state) {
    OutpostWorld w;
    if (!w.ok) {
        state.SkipWithError("Outpost did not build");
        return;
    }
    const game::hv_GameData& data = *game::GetGameData();
    engine::GameObject& root = engine::GameObject::Create("Player");
    root.transform().setPosition(w.map.MarkersOfKind(engine::MapMarkerKind::Spawn).front()->position);
    auto& player = root.AddComponent<BenchPlayer>();
    engine::GameObject& eye = engine::GameObject::Create("PlayerCamera");
    eye.transform().SetParent(&root.transform());
    eye.transform().setLocalPosition(Vector3(0, 1.6f, 0));
    player.camera = &eye.AddComponent<engine::Camera>();
    game::hv_Gun* rifle = game::AddWeaponObject(eye.transform(), data.GetWeaponID("Assault Rifle"));
    if (!rifle) {
        state.SkipWithError("no assault rifle");
        return;
    }
    rifle->gameObject().SetActive(true);
    rifle->AutoReload = false;  // the magazine is refilled by hand: the reload's routine is not part of firing
    w.world.Tick(FrameDt);
    const float rate = rifle->Info().FireRate;
    auto magazine = [&](long long& fireAllocations) {
        rifle->bulletsLeft = rifle->bulletsPerClip;
        for (int shot = 0; shot < rifle->bulletsPerClip; ++shot) {
            w.world.Tick(rate);
            const long long before = allocations.load(std::memory_order_relaxed);
            rifle->MachineGun_Fire();
            fireAllocations += allocations.load(std::memory_order_relaxed) - before;
        }
        w.world.Tick(rate);
    };
    // Enough magazines that every copy of the pool's bullet ring has flown once (each wakes on its first use).
    long long warmUp = 0;
    for (int i = 0; i < 8; ++i) magazine(warmUp);
    long long fire = 0;
    long long frames = 0;
    for (auto _ : state) {
        const long long before = allocations.load(std::memory_order_relaxed);
        long long firing = 0;
        magazine(firing);
        frames += allocations.load(std::memory_order_relaxed) - before - firing;
        fire += firing;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["allocs in the shots/magazine"] = n > 0 ? static_cast<double>(fire) / n : 0.0;
    state.counters["allocs in the frames/magazine"] = n > 0 ? static_cast<double>(frames) / n : 0.0;
    state.counters["warm-up allocs"] = static_cast<double>(warmUp);
}
BENCHMARK(BM_AssaultRifleMagazineAllocations)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
