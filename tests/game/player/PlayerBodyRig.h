#pragma once
// Player bodies with health and hit boxes for tests. BodyScene: one body outside any room, 10 m in front of a
// pool of shots. BodyMatch: a room of N client worlds playing the Arena map, whose templates "Player1" and
// "Player2" are a networked root with a capsule, the set-up component and AddPlayerBody, and whose map scenes
// get the match's pool of shots.
#include <string>

#include "engine/Engine.h"
#include "engine/maps/MapLoader.h"
#include "engine/physics/CharacterController.h"
#include "game/content/ShotTemplates.h"
#include "game/core/GameData.h"
#include "game/core/UpdateManager.h"
#include "game/effects/ObjectPooling.h"
#include "game/match/GameManager.h"
#include "game/match/MatchScene.h"
#include "game/match/MatchTimeManager.h"
#include "game/network/Extensions.h"
#include "game/network/PropertiesKeys.h"
#include "game/player/BodyPart.h"
#include "game/player/BodyPartManager.h"
#include "game/player/KillFeed.h"
#include "game/player/PlayerBodyBuilder.h"
#include "game/player/PlayerHealthManager.h"
#include "game/player/PlayerSettings.h"
#include "game/ui/UIReferences.h"
#include "game/weapons/Bullet.h"
#include "realtime/scene/Network.h"
#include "realtime/scene/NetworkView.h"
#include "tests/support/TestWorld.h"
#include "tests/support/net/NetHarness.h"

namespace bodytest {

inline engine::GameObject& BuildTestPlayer(const std::string& name) {
    engine::GameObject& root = engine::GameObject::Create(name);
    root.AddComponent<realtime::NetworkView>();
    root.AddComponent<engine::CharacterController>();
    root.AddComponent<game::hv_PlayerSettings>();
    game::PlayerBodyParts parts = game::AddPlayerBody(root);
    parts.health->SpawnProtectedTime = 0;
    parts.health->KillCamTemplate = "KillCam";
    return root;
}

inline realtime::RoomOptions BodyRoom(const std::string& mode, int goal = 50) {
    realtime::RoomOptions options;
    options.customProperties.Set(std::string(game::PropertiesKeys::GameModeKey), realtime::Value(mode));
    options.customProperties.Set(std::string(game::PropertiesKeys::TimeRoomKey), realtime::Value(int32_t(600)));
    options.customProperties.Set(std::string(game::PropertiesKeys::RoomGoal), realtime::Value(int32_t(goal)));
    options.customProperties.Set(std::string(game::PropertiesKeys::SceneNameKey),
                                 realtime::Value(std::string("Arena")));
    return options;
}

inline hvtest::NetHarnessConfig BodyConfig(size_t clients, realtime::LoopbackConditions conditions) {
    hvtest::NetHarnessConfig config;
    config.clients = clients;
    config.conditions = conditions;
    config.setupWorld = [](engine::World& world, size_t) {
        engine::RegisterMapScenes(world);
        game::InstallMatchScene(world);  // with the weapons' content: the shot templates and the scene's pool
        for (const char* name : {"Player1", "Player2"})
            world.templates().Register(name,
                                       [name](engine::World&) -> engine::GameObject& { return BuildTestPlayer(name); });
        world.templates().Register(
                "KillCam", [](engine::World&) -> engine::GameObject& { return engine::GameObject::Create("KillCam"); });
        world.scenes().Register("MainMenu", [](engine::World&) {});
        if (game::hv_GameData* data = game::hv_GameData::Instance()) {
            data->useCountDownOnStart = false;
            data->lobbyJoinMethod = game::LobbyJoinMethod::DirectToMap;
            data->Player1 = "Player1";
            data->Player2 = "Player2";
            data->ScoreReward.ScorePerKill = 100;
            data->ScoreReward.ScorePerHeadShot = 50;
            data->DropGunOnDeath = false;
            data->killFeedWeaponShowMode = game::KillFeedWeaponShowMode::WeaponIcon;  // lines read "killer killed"
        }
    };
    return config;
}

// One player body standing 10 m ahead of the origin, with a large health so hits can be measured, and a
// pool of the shot templates.
class BodyScene {
    using GameObject = engine::GameObject;
    using HumanBodyBones = engine::HumanBodyBones;
    using Vector3 = engine::Vector3;

public:
    BodyScene() {
        game::RegisterShotTemplates(tw.world());
        tw->BeginConstruction();
        GameObject::Create("UpdateManager").AddComponent<game::hv_UpdateManager>();
        auto& p = GameObject::Create("Pool").AddComponent<game::hv_ObjectPooling>();
        p.RegistreOnStart = game::ShotPoolRegistrations();
        for (game::PreRegister& ring : p.RegistreOnStart) ring.Lenght = 3;
        GameObject& root = GameObject::Create("Victim");
        root.transform().setPosition(Vector3(0, 0, 10));
        parts = game::AddPlayerBody(root);
        parts.health->maxHealth = 1000.0f;
        parts.health->SpawnProtectedTime = 0;
        tw->EndConstruction();
        pool = &p;
        tw.Step(2);
    }

    /// The world centre of the hit-box shape on `bone`.
    Vector3 ShapeCentre(HumanBodyBones bone) {
        for (const game::BodyHitBox& box : parts.body->HitBoxs)
            if (box.Bone == bone) return box.collider->transform().TransformPoint(box.collider->center());
        return Vector3::zero();
    }

    /// A bullet of `damage` fired along +z at the shape on `bone`.
    void Shoot(HumanBodyBones bone, float damage) {
        const Vector3 target = ShapeCentre(bone);
        GameObject* copy = pool->Instantiate("bullet", Vector3(target.x, target.y, 5.0f),
                                             engine::Quaternion::LookRotation(Vector3::forward()));
        game::BulletData shot;
        shot.WeaponName = "Rifle";
        shot.Damage = damage;
        shot.Speed = 300.0f;
        shot.WeaponID = 1;
        copy->GetComponent<game::hv_Bullet>()->SetUp(shot);
        tw.Step(5);
    }

    hvtest::TestWorld tw;
    game::hv_ObjectPooling* pool = nullptr;
    game::PlayerBodyParts parts;
};

/// The room: client 0 creates it, every client loads the Arena, each spawns on its side.
class BodyMatch {
public:
    explicit BodyMatch(size_t clients = 3, realtime::LoopbackConditions conditions = {})
            : net(BodyConfig(clients, conditions)) {
        // Every join is followed by the map load, as in a match: what the room delivers meanwhile waits for it.
        for (size_t i = 0; i < clients; ++i) {
            realtime::NetworkConfig holding = net.net(i).config();
            holding.holdQueueAfterJoin = true;
            net.With(i, [&] { realtime::Network::Configure(holding); });
        }
    }

    hvtest::NetHarness net;

    game::hv_GameManager* gm(size_t i) {
        return net.With(i, [] { return game::hv_GameManager::Instance(); });
    }
    game::hv_UIReferences* ui(size_t i) {
        return net.With(i, [] { return game::hv_UIReferences::Instance(); });
    }

    /// Client 0 creates the room; the first `count` clients (all by default) join and load the map.
    bool Start(const std::string& mode, size_t count = 0) {
        if (count == 0) count = net.clientCount();
        if (!net.CreateRoom(0, "arena", BodyRoom(mode)) || !Load(0)) return false;
        for (size_t i = 1; i < count; ++i)
            if (!JoinLate(i)) return false;
        return net.WaitForPlayers(static_cast<int>(count));
    }
    /// Client i joins the running match and loads its map.
    bool JoinLate(size_t i) { return net.JoinRoom(i, "arena") && Load(i); }

    /// Client i spawns on `team`; waits until every client in the room holds its body.
    bool Spawn(size_t i, game::Team team) {
        if (!net.With(i, [&] { return gm(i)->SpawnPlayer(team); })) return false;
        return net.RunUntil(
                [&] {
                    for (size_t c = 0; c < net.clientCount(); ++c)
                        if (net.roomClient(c).inRoom() && (!Health(c, i) || Health(c, i)->dead)) return false;
                    return true;
                },
                5.0);
    }

    /// Client c's copy of client `player`'s health (its own when c == player); null when it has none.
    game::hv_PlayerHealthManager* Health(size_t c, size_t player) {
        const int32_t actor = net.roomClient(player).localPlayer().actorNumber;
        for (game::hv_PlayerHealthManager* h : net.Find<game::hv_PlayerHealthManager>(c))
            if (h->networkView() && h->networkView()->ownerActorNumber() == actor && !h->gameObject().isDestroying())
                return h;
        return nullptr;
    }
    /// A hit box on the bone of client c's copy of client `player`'s body.
    game::hv_BodyPart* Part(size_t c, size_t player, engine::HumanBodyBones bone) {
        game::hv_PlayerHealthManager* h = Health(c, player);
        game::hv_BodyPartManager* body = h ? h->BodyManager.get() : nullptr;
        if (!body) return nullptr;
        for (const game::BodyHitBox& box : body->HitBoxs)
            if (box.Bone == bone && box.collider) return box.collider->gameObject().GetComponent<game::hv_BodyPart>();
        return nullptr;
    }
    /// Client `shooter` hits client `victim`'s copy as its bullet does.
    void Hit(size_t shooter, size_t victim, float damage, engine::HumanBodyBones bone = engine::HumanBodyBones::Spine,
             int gunID = 0) {
        net.With(shooter, [&] {
            game::DamageData data;
            data.Damage = damage;
            data.From = realtime::Network::nickName();
            data.Cause = game::DamageCause::Player;
            data.GunID = gunID;
            if (game::hv_BodyPart* part = Part(shooter, victim, bone)) part->GetDamage(data);
        });
    }

    /// Every client in the room holds client `player`'s health at `value`.
    bool HealthEverywhere(size_t player, float value) {
        for (size_t c = 0; c < net.clientCount(); ++c) {
            if (!net.roomClient(c).inRoom()) continue;
            const game::hv_PlayerHealthManager* h = Health(c, player);
            if (!h || h->health != value) return false;
        }
        return true;
    }
    /// Health stays where a hit leaves it on every client.
    void NoRegeneration() {
        for (size_t i = 0; i < net.clientCount(); ++i)
            net.With(i, [] { game::hv_GameData::Instance()->HealthRegeneration = false; });
    }

    realtime::NetworkPlayer PlayerOf(size_t i) {
        return realtime::NetworkPlayer(net.roomClient(i).localPlayer().actorNumber);
    }
    /// A player property as client c sees it.
    int32_t Kills(size_t c, size_t player) {
        return net.With(c, [&] { return game::hv_Extensions::GetKills(PlayerOf(player)); });
    }
    int32_t Deaths(size_t c, size_t player) {
        return net.With(c, [&] { return game::hv_Extensions::GetDeaths(PlayerOf(player)); });
    }
    int32_t Score(size_t c, size_t player) {
        return net.With(c, [&] { return game::hv_Extensions::GetPlayerScore(PlayerOf(player)); });
    }
    /// Client c shows a kill-feed line containing `text`.
    bool FeedShows(size_t c, const std::string& text) {
        for (const std::string& line : ui(c)->killFeedTexts())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    bool EveryFeedShows(const std::string& text) {
        for (size_t c = 0; c < net.clientCount(); ++c)
            if (!FeedShows(c, text)) return false;
        return true;
    }

private:
    bool Load(size_t i) {
        if (!net.With(i, [&] { return realtime::Network::LoadLevel("Arena"); })) return false;
        const bool loaded = net.RunUntil([&] {
            return net.client(i).scenes().activeScene().name() == "Arena" && net.roomClient(i).isMessageQueueRunning();
        });
        net.Step(1);
        return loaded;
    }
};

}  // namespace bodytest
