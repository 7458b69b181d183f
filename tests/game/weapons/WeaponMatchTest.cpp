// Three clients in one room: client 1's player fires each weapon family; clients 0 and 2 show its shots
// through their remote copy of that player and deal no damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/content/WeaponContent.h"
#include "game/content/WeaponObjects.h"
#include "game/core/GameData.h"
#include "game/core/UpdateManager.h"
#include "game/effects/ObjectPooling.h"
#include "game/weapons/BotDamageable.h"
#include "game/weapons/Damageable.h"
#include "game/weapons/ExplosionDamage.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunHolder.h"
#include "game/weapons/NetworkWeaponBody.h"
#include "game/weapons/Projectile.h"
#include "game/weapons/RemoteWeapon.h"
#include "game/weapons/RemoteWeaponCalls.h"
#include "game/weapons/ShotNetworkSync.h"
#include "game/weapons/ThrownArea.h"
#include "realtime/scene/Network.h"
#include "realtime/scene/NetworkView.h"
#include "tests/support/net/NetHarness.h"

using namespace game;
using engine::GameObject;
using engine::Vector3;

namespace {

constexpr size_t Shooter = 1;
constexpr size_t Others[] = {0, 2};

// The player root: camera and controller state for its weapons, the body its remote weapons animate, and, in
// place of the player's network sync, the receiving side of the weapons' announcements: it counts them and plays
// them on the remote weapon it shows.
class Gunner : public realtime::NetworkBehaviour, public GunHolder, public NetworkWeaponBody {
public:
    Gunner() {
        RegisterRpc("FireSync", &Gunner::FireSync);
        RegisterRpc("FireGrenadeRpc", &Gunner::FireGrenadeRpc);
    }
    engine::Camera* camera = nullptr;
    int shotsSeen = 0;
    std::vector<std::string> fireAnimations;
    PlayerState ControllerState() const override { return PlayerState::Idle; }
    engine::Camera* PlayerCamera() override { return camera; }
    void SetNetworkWeapon(GunType) override {}
    void PlayFireAnimation(const std::string& state, int) override { fireAnimations.push_back(state); }
    /// Shows the remote weapon of weapon `id` and hides the others.
    void ShowWeapon(int id) {
        for (hv_NetworkGun* weapon : gameObject().GetComponentsInChildren<hv_NetworkGun>(true))
            weapon->gameObject().SetActive(weapon->GetWeaponID() == id);
    }
    hv_NetworkGun* Shown() const {
        for (hv_NetworkGun* weapon : gameObject().GetComponentsInChildren<hv_NetworkGun>(false)) return weapon;
        return nullptr;
    }
    void FireSync(int32_t type, Vector3 hit) {
        ++shotsSeen;
        if (hv_NetworkGun* weapon = Shown()) RemoteWeaponCalls::Shot(*weapon, static_cast<GunType>(type), hit, this);
    }
    void FireGrenadeRpc(float spread, Vector3 position, engine::Quaternion rotation, Vector3 angular) {
        if (hv_NetworkGun* weapon = Shown()) RemoteWeaponCalls::Throw(*weapon, spread, position, rotation, angular);
    }
};

class HitBox : public engine::Behaviour, public Damageable {
public:
    std::vector<DamageData> received;
    void GetDamage(const DamageData& data) override { received.push_back(data); }
    Team DamageTeam() const override { return Team::Team2; }
};

class BotBody : public engine::Behaviour, public BotDamageable {
public:
    std::vector<int> received;
    void DoDamage(int damage, const std::string&, const Vector3&, int, bool, Team, bool) override {
        received.push_back(damage);
    }
};

// The burning area a Molotov leaves, keeping who it was told threw it.
class FireAreaProbe : public engine::Behaviour, public ThrownArea {
public:
    ProjectileThrower thrower;
    bool isNetwork = false;
    int told = 0;
    void SetThrower(const ProjectileThrower& from, bool network) override {
        thrower = from;
        isNetwork = network;
        ++told;
    }
};

void BuildWorld(engine::World& world, size_t) {
    InstallWeaponContent(world);
    world.templates().Register("FireArea", [](engine::World&) -> GameObject& {
        GameObject& area = GameObject::Create("FireArea");
        area.AddComponent<FireAreaProbe>();
        return area;
    });
    world.templates().Register("Gunner", [](engine::World&) -> GameObject& {
        GameObject& root = GameObject::Create("Gunner");
        root.AddComponent<realtime::NetworkView>().setSynchronization(realtime::ViewSynchronization::Off);
        root.AddComponent<ShotNetworkSync>();
        auto& gunner = root.AddComponent<Gunner>();
        GameObject& camera = GameObject::Create("PlayerCamera");
        camera.transform().SetParent(&root.transform());
        gunner.camera = &camera.AddComponent<engine::Camera>();
        AddAllWeaponObjects(root.transform(), root.transform());
        return root;
    });
    world.templates().Register("Range", [](engine::World&) -> GameObject& {
        GameObject& range = GameObject::Create("Range");
        range.AddComponent<hv_UpdateManager>();
        AddWeaponPool();
        GameObject& target = GameObject::Create("Target");
        target.setTag("BodyPart");
        target.AddComponent<engine::BoxCollider>().setSize(Vector3(1.5f, 1.5f, 0.2f));
        target.AddComponent<HitBox>();
        GameObject& floor = GameObject::Create("Floor");
        floor.transform().setPosition(Vector3(0, -1.5f, 0));
        floor.AddComponent<engine::BoxCollider>().setSize(Vector3(100, 1, 100));
        GameObject& wall = GameObject::Create("Wall");
        wall.transform().setPosition(Vector3(0, 0, 30));
        wall.AddComponent<engine::BoxCollider>().setSize(Vector3(100, 10, 1));
        GameObject& bot = GameObject::Create("Bot");
        bot.setTag("AI");
        bot.transform().setPosition(Vector3(3, 0, 26));
        bot.AddComponent<engine::BoxCollider>().setSize(Vector3(0.6f, 1.8f, 0.6f));
        bot.AddComponent<BotBody>();
        return range;
    });
}

class Match {
public:
    explicit Match(AmmunitionType ammunition = AmmunitionType::Bullets) : net(Config()) {
        ok = net.JoinAll("range");
        for (size_t i = 0; i < net.clientCount(); ++i) net.With(i, [&] { GetGameData()->AmmoType = ammunition; });
        for (size_t i = 0; i < net.clientCount(); ++i)
            net.With(i, [] { engine::Instantiate("Range", Vector3::zero(), engine::Quaternion::identity()); });
        net.Use(Shooter);
        shooter = realtime::Network::Instantiate("Gunner", Vector3::zero(), engine::Quaternion::identity());
        ok = ok && shooter && net.RunUntil([&] { return net.Count<Gunner>(0) == 1 && net.Count<Gunner>(2) == 1; }, 3.0);
    }

    static hvtest::NetHarnessConfig Config() {
        hvtest::NetHarnessConfig config;
        config.clients = 3;
        config.setupWorld = BuildWorld;
        return config;
    }

    /// Client 1 draws weapon `id`; the others show its remote copy.
    hv_Gun& Draw(int id) {
        net.With(Shooter, [&] {
            for (hv_Gun* gun : shooter->GetComponentsInChildren<hv_Gun>(true))
                gun->gameObject().SetActive(gun->GunID == id);
        });
        for (size_t other : Others) net.With(other, [&] { net.Find<Gunner>(other).front()->ShowWeapon(id); });
        net.Step(1);
        return *net.With(Shooter, [&] {
            for (hv_Gun* gun : shooter->GetComponentsInChildren<hv_Gun>(false)) return gun;
            return static_cast<hv_Gun*>(nullptr);
        });
    }

    /// One pull of the trigger on client 1, then a frame everywhere.
    void Trigger(hv_Gun& gun) {
        net.With(Shooter, [&] {
            if (gun.fireMode == GunType::Machinegun)
                gun.MachineGun_Fire();  // what a held trigger runs every frame
            else
                gun.OnFire();
        });
        net.Step(1);
    }

    void PlaceTarget(float z) {
        for (size_t i = 0; i < net.clientCount(); ++i)
            net.With(i, [&] {
                net.Find<HitBox>(i).front()->transform().setPosition(Vector3(0, 0, z));
                engine::Physics::SyncTransforms();
            });
    }
    HitBox& Target(size_t client) { return *net.Find<HitBox>(client).front(); }
    Gunner& SeenBy(size_t client) { return *net.Find<Gunner>(client).front(); }
    /// Blood marks out of client i's pool: what struck a hit box there, copies of shots included.
    int BloodOut(size_t client) {
        return net.With(client, [] {
            int out = 0;
            for (const PoolObject& ring : hv_ObjectPooling::Instance()->PoolObjectList)
                if (ring.Name == "blood")
                    for (const auto& copy : ring.PoolList) out += copy && copy->activeSelf() ? 1 : 0;
            return out;
        });
    }
    void ResetCounts() {
        for (size_t i = 0; i < net.clientCount(); ++i) {
            net.With(i, [] {
                for (PoolObject& ring : hv_ObjectPooling::Instance()->PoolObjectList)
                    if (ring.Name == "blood")
                        for (const auto& copy : ring.PoolList) copy->SetActive(false);
            });
            Target(i).received.clear();
            SeenBy(i).shotsSeen = 0;
            SeenBy(i).fireAnimations.clear();
        }
    }

    hvtest::NetHarness net;
    GameObject* shooter = nullptr;
    bool ok = false;
};

}  // namespace

// Per family: the cadence of the record's FireRate, the rounds a trigger spends and announces, a reload from
// the reserve once the magazine is empty, damage where the record says it reaches and none beyond it, and the
// other clients' copies showing every shot without dealing damage.
TEST(WeaponMatch, EveryFamilyFiresReloadsHitsAndMissesAsItsRecordSaysAndTheOthersOnlyShowIt) {
    struct Case {
        const char* weapon;
        int shotsPerTrigger;  // announced (and damaging) bullets of one trigger pull
        int roundsPerTrigger;
        float hitAt;                  // a target there takes every shot
        std::optional<float> missAt;  // a target there takes none
        const char* remoteAnimation;  // the body's fire state on the other clients; empty: none
    };
    const Case cases[] = {
            {"Assault Rifle", 1, 1, 10.0f, std::nullopt, "RifleFire"},
            {"SMG", 1, 1, 10.0f, std::nullopt, "RifleFire"},
            {"Pistol", 1, 1, 10.0f, std::nullopt, "PistolFire"},
            {"Shotgun", 8, 1, 8.0f, std::nullopt, ""},
            {"Sniper", 1, 1, 25.0f, std::nullopt, ""},
            {"Burst Rifle", 3, 3, 10.0f, std::nullopt, ""},
            {"Knife", 1, 0, 1.5f, 2.5f, "FireKnife"},
    };
    for (AmmunitionType ammunition : {AmmunitionType::Bullets, AmmunitionType::Clips}) {
        SCOPED_TRACE(ToString(ammunition));
        Match match(ammunition);
        ASSERT_TRUE(match.ok);
        const hv_GameData& data = *match.net.With(Shooter, [] { return GetGameData(); });
        for (const Case& c : cases) {
            SCOPED_TRACE(c.weapon);
            const int id = data.GetWeaponID(c.weapon);
            const hv_GunInfo& record = data.GetWeapon(id);
            hv_Gun& gun = match.Draw(id);
            ASSERT_EQ(gun.GunID, id);
            // Bullets mode counts the reserve in rounds, Clips mode in magazines.
            const bool inRounds = ammunition == AmmunitionType::Bullets;
            const int reserve = gun.numberOfClips;
            EXPECT_EQ(reserve, record.ReserveMagazines * (inRounds ? record.BulletsPerClip : 1));
            match.PlaceTarget(c.hitAt);
            match.net.StepSeconds(1.5);  // past any fire rate
            match.ResetCounts();

            // Cadence: triggered every frame through four fire intervals (and less than a fifth), five pulls go.
            const int before = gun.bulletsLeft;
            const int frames = static_cast<int>(std::ceil(4.0f * record.FireRate / match.net.dt())) + 1;
            for (int f = 0; f < frames; ++f) match.Trigger(gun);
            match.net.StepSeconds(0.5);  // the last burst's lags and the delivery
            const int pulls = 5;
            EXPECT_EQ(before - gun.bulletsLeft, pulls * c.roundsPerTrigger);
            EXPECT_EQ(match.Target(Shooter).received.size(), static_cast<size_t>(pulls * c.shotsPerTrigger));
            for (const DamageData& hit : match.Target(Shooter).received) {
                EXPECT_EQ(hit.Damage, static_cast<float>(record.Damage));
                EXPECT_EQ(hit.GunID, id);
                EXPECT_EQ(hit.From, "Player2");
            }
            for (size_t other : Others) {
                SCOPED_TRACE(other);
                EXPECT_EQ(match.SeenBy(other).shotsSeen, pulls * c.shotsPerTrigger);
                EXPECT_TRUE(match.Target(other).received.empty()) << "copies of shots deal no damage";
                if (c.roundsPerTrigger > 0) {  // each copy of a bullet flies to the target and marks it
                    EXPECT_EQ(match.BloodOut(other), std::min(20, pulls * c.shotsPerTrigger));
                }
                const size_t animations = std::string(c.remoteAnimation).empty() ? 0 : pulls * c.shotsPerTrigger;
                EXPECT_EQ(match.SeenBy(other).fireAnimations.size(), animations);
                if (animations > 0) {
                    EXPECT_EQ(match.SeenBy(other).fireAnimations.front(), c.remoteAnimation);
                }
            }
            EXPECT_EQ(match.SeenBy(Shooter).shotsSeen, 0) << "a client is not told of its own shots";

            if (c.missAt) {
                match.PlaceTarget(*c.missAt);
                match.net.StepSeconds(1.5);
                match.ResetCounts();
                match.Trigger(gun);
                match.net.StepSeconds(0.3);
                EXPECT_TRUE(match.Target(Shooter).received.empty()) << "beyond the record's Range";
                EXPECT_EQ(match.SeenBy(Others[0]).shotsSeen, 1) << "the swing is still shown";
            }

            if (c.roundsPerTrigger == 0) continue;
            // Empty the magazine, then the automatic reload refills it from the reserve in the record's time.
            for (int guard = 0; guard < 2000 && gun.bulletsLeft > 0; ++guard) match.Trigger(gun);
            ASSERT_LE(gun.bulletsLeft, 0);
            match.net.StepSeconds(0.3);  // a burst asks for its reload after its last round's lag
            EXPECT_TRUE(gun.ReloadInProgress());
            match.net.StepSeconds(record.ReloadTime * 0.5);
            EXPECT_TRUE(gun.ReloadInProgress());
            if (record.Type == GunType::Shotgun) {  // round by round
                EXPECT_LT(gun.bulletsLeft, record.BulletsPerClip) << "still reloading";
            } else {
                EXPECT_LE(gun.bulletsLeft, 0) << "still reloading";
            }
            match.net.StepSeconds(record.ReloadTime * 0.5 + 1.0);
            EXPECT_FALSE(gun.ReloadInProgress());
            EXPECT_EQ(gun.bulletsLeft, record.BulletsPerClip);
            EXPECT_EQ(gun.numberOfClips, reserve - (inRounds ? record.BulletsPerClip : 1));
        }
    }
}

TEST(WeaponMatch, AThrownGrenadeExplodesForTheThrowerOnlyAndItsCopiesHarmNothing) {
    Match match;
    ASSERT_TRUE(match.ok);
    const int id = match.net.With(Shooter, [] { return GetGameData()->GetWeaponID("Grenade"); });
    hv_Gun& grenade = match.Draw(id);
    match.net.StepSeconds(3.0);  // the grenade's cadence is twice its fire rate
    match.Trigger(grenade);
    match.net.StepSeconds(grenade.DelayFire + 0.3);
    EXPECT_EQ(grenade.bulletsLeft, 0);
    for (size_t client : {size_t{0}, Shooter, size_t{2}}) {
        SCOPED_TRACE(client);
        const auto thrown = match.net.Find<hv_Projectile>(client);
        ASSERT_EQ(thrown.size(), 1u);
        EXPECT_EQ(thrown.front()->isNetwork, client != Shooter);
    }
    // Every client's explosion names the thrower, copies included.
    ASSERT_TRUE(match.net.RunUntil(
            [&] {
                for (size_t client = 0; client < match.net.clientCount(); ++client)
                    if (match.net.Find<hv_ExplosionDamage>(client).empty()) return false;
                return true;
            },
            4.0));
    const int32_t thrower = match.net.roomClient(Shooter).localPlayer().actorNumber;
    for (size_t client = 0; client < match.net.clientCount(); ++client) {
        const hv_ExplosionDamage& explosion = *match.net.Find<hv_ExplosionDamage>(client).front();
        EXPECT_EQ(explosion.thrower.actor.actorNumber(), thrower) << client;
        EXPECT_EQ(explosion.thrower.name, "Player2") << client;
        EXPECT_EQ(explosion.isNetwork, client != Shooter) << client;
    }
    match.net.StepSeconds(4.0);  // the reload from the reserve
    EXPECT_EQ(match.net.Find<BotBody>(Shooter).front()->received.size(), 1u);
    EXPECT_GT(match.net.Find<BotBody>(Shooter).front()->received.front(), 0);
    for (size_t other : Others) EXPECT_TRUE(match.net.Find<BotBody>(other).front()->received.empty());
    EXPECT_EQ(grenade.bulletsLeft, 1);
    EXPECT_EQ(grenade.numberOfClips,
              match.net.With(Shooter, [&] { return GetGameData()->GetWeapon(id).ReserveMagazines; }) - 1);
}

// A kill in the fire a Molotov leaves is the thrower's: the thrower's area and every other client's copy of it
// name the same thrower (nick name, client and body).
TEST(WeaponMatch, AMolotovsAreaNamesTheThrowerOnEveryClient) {
    Match match;
    ASSERT_TRUE(match.ok);
    const int id = match.net.With(Shooter, [] { return GetGameData()->GetWeaponID("Molotov"); });
    hv_Gun& molotov = match.Draw(id);
    match.net.StepSeconds(3.0);
    match.Trigger(molotov);
    ASSERT_TRUE(match.net.RunUntil(
            [&] {
                for (size_t client = 0; client < match.net.clientCount(); ++client)
                    if (match.net.Find<FireAreaProbe>(client).empty()) return false;
                return true;
            },
            5.0));
    const int32_t actor = match.net.roomClient(Shooter).localPlayer().actorNumber;
    const int viewID =
            match.net.With(Shooter, [&] { return match.shooter->GetComponent<realtime::NetworkView>()->viewID(); });
    for (size_t client = 0; client < match.net.clientCount(); ++client) {
        SCOPED_TRACE(client);
        const FireAreaProbe& area = *match.net.Find<FireAreaProbe>(client).front();
        EXPECT_EQ(area.told, 1);
        EXPECT_EQ(area.thrower.name, "Player2");
        EXPECT_EQ(area.thrower.actor.actorNumber(), actor);
        EXPECT_EQ(area.thrower.viewID, viewID);
        EXPECT_FALSE(area.thrower.isBot);
        EXPECT_EQ(area.isNetwork, client != Shooter);
    }
}
