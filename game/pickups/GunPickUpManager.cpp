/*
 * Keeps one set of weapon pick-ups in step across clients. Weapons come in through AddLevelPickUp
 * for the map, TrowGunRPC for drops and SyncDroppedGun for late joiners, and all three build the
 * object in Create. They go out through Remove, called on a pick-up, on expiry or on the master's
 * list of taken weapons. m_live holds what lies now, while m_removed remembers ids that are gone,
 * so messages arriving in an awkward order cannot bring a weapon back. When Networked is false,
 * the same handlers run directly with a LocalCall.
 */
#include "game/pickups/GunPickUpManager.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "game/core/EventHandler.h"
#include "game/core/GameData.h"
#include "game/match/GameManager.h"
#include "game/network/NetworkCallbacks.h"
#include "game/pickups/GunPickUp.h"
#include "game/pickups/LocalCall.h"
#include "game/player/DamageCallChecks.h"
#include "realtime/scene/Network.h"
#include "realtime/scene/NetworkView.h"
#include "realtime/scene/RpcRegistry.h"

namespace game {

hv_GunPickUpManager* hv_GunPickUpManager::Instance() { return engine::FindObjectOfType<hv_GunPickUpManager>(); }

void hv_GunPickUpManager::Awake() {
    hv_ManagedBehaviour::Awake();
    engine::World& world = engine::World::current();
    // The strings are the names the senders pass to RPC; a name changed here must change there as
    // well.
    realtime::RegisterRpc(world, "TrowGunRPC", &hv_GunPickUpManager::TrowGunRPC);
    realtime::RegisterRpc(world, "PickUp", &hv_GunPickUpManager::PickUp);
    realtime::RegisterRpc(world, "RequestPickUps", &hv_GunPickUpManager::RequestPickUps);
    realtime::RegisterRpc(world, "SyncTakenPickUps", &hv_GunPickUpManager::SyncTakenPickUps);
    realtime::RegisterRpc(world, "SyncDroppedGun", &hv_GunPickUpManager::SyncDroppedGun);
    realtime::RegisterRpc(world, "ResetLevelPickUps", &hv_GunPickUpManager::ResetLevelPickUps);
}

void hv_GunPickUpManager::OnEnable() {
    hv_ManagedBehaviour::OnEnable();
    m_roundEndSub = hv_EventHandler::OnRoundEnd().Add(*this, [this] {
        // The master alone resets, through the room service, so every client puts the weapons back in the
        // one order it also hands out the pick-ups.
        realtime::NetworkView* view = networkView();
        if (!Networked(view))
            ResetLevelPickUps(LocalCall());
        else if (realtime::Network::isMasterClient())
            view->RPC("ResetLevelPickUps", realtime::RpcTarget::AllViaServer);
    });
}

void hv_GunPickUpManager::OnDisable() {
    hv_EventHandler::OnRoundEnd().Remove(m_roundEndSub);
    hv_ManagedBehaviour::OnDisable();
}

// A client that is not the master may have missed earlier pick-ups and drops, so it asks for them
// once here.
void hv_GunPickUpManager::Start() {
    realtime::NetworkView* view = networkView();
    if (Networked(view) && !realtime::Network::isMasterClient())
        view->RPC("RequestPickUps", realtime::RpcTarget::MasterClient);
}

double hv_GunPickUpManager::ServerNow() { return realtime::Network::time(); }

// Each client expires drops by itself against the shared server time, without a message. The ids
// are gathered first because Remove erases from m_dropped, which would invalidate the running
// iterator.
void hv_GunPickUpManager::OnUpdate() {
    const double now = ServerNow();
    std::vector<PickUpId> expired;
    for (const auto& [id, dropped] : m_dropped)
        if (dropped.expiresAt > 0.0 && now >= dropped.expiresAt) expired.push_back(id);
    for (const PickUpId& id : expired) Remove(id);
}

// Weapon ids arrive from other clients and index AllWeapons, so both ends of the range are
// checked, as is missing game data.
bool hv_GunPickUpManager::ValidWeapon(int32_t id) const {
    const hv_GameData* data = hv_GameData::Instance();
    return data && id >= 0 && id < static_cast<int32_t>(data->AllWeapons.size());
}

hv_GunPickUp* hv_GunPickUpManager::Find(const PickUpId& id) const {
    auto it = m_live.find(id);
    return it == m_live.end() ? nullptr : it->second.get();
}

// Returns null, with nothing registered, for an unknown weapon or a missing template. A radius of
// 0 keeps the template's own volume, which is what both drop paths pass.
hv_GunPickUp* hv_GunPickUpManager::Create(const PickUpId& id, int gunID, const engine::Vector3& position, int clips,
                                          int bullets, float radius) {
    if (!ValidWeapon(gunID)) return nullptr;
    const hv_GunInfo& record = hv_GameData::Instance()->GetWeapon(gunID);
    if (record.PickUpTemplate.empty() || !engine::World::current().templates().Has(record.PickUpTemplate)) {
        engine::Debug::LogError(fmt::format("The weapon {} has no pick-up template in its record.", record.Name));
        return nullptr;
    }
    engine::GameObject* object = engine::Instantiate(
            record.PickUpTemplate, position, engine::Quaternion::identity(), &transform(), [&](engine::GameObject& o) {
                hv_GunPickUp* pickUp = o.GetComponent<hv_GunPickUp>();
                if (!pickUp) pickUp = &o.AddComponent<hv_GunPickUp>();
                pickUp->GunID = gunID;
                pickUp->id = id;
                pickUp->Info = {clips, bullets};
                // Owner 0 marks the map's weapons, which stay; the drop paths overwrite this value
                // after Create returns.
                pickUp->AutoDestroy = id.owner != 0;
                if (auto* volume = o.GetComponent<engine::SphereCollider>(); volume && radius > 0.0f)
                    volume->setRadius(radius);
            });
    if (!object) return nullptr;
    // The same name on every client; identity is the id, the name only helps reading a scene.
    object->setName(fmt::format("{}#{}.{}", record.PickUpTemplate, id.owner, id.serial));
    hv_GunPickUp* pickUp = object->GetComponent<hv_GunPickUp>();
    m_live[id] = *pickUp;
    return pickUp;
}

hv_GunPickUp* hv_GunPickUpManager::AddLevelPickUp(int32_t serial, int gunID, const engine::Vector3& position, int clips,
                                                  int bullets, float radius) {
    const PickUpId id{0, serial};
    // The placement is recorded even when the weapon is already known as taken, because
    // ResetLevelPickUps restores from this table. A repeated serial keeps its first placement.
    m_level.try_emplace(serial, Level{gunID, position, clips, bullets, radius});
    // For an id already removed, Find gives null: the caller gets no pick-up and none is created.
    if (Known(id)) return Find(id);
    hv_GunPickUp* pickUp = Create(id, gunID, position, clips, bullets, radius);
    if (pickUp)
        if (auto* body = pickUp->gameObject().GetComponent<engine::Rigidbody>()) body->setIsKinematic(true);
    return pickUp;
}

void hv_GunPickUpManager::Remove(const PickUpId& id) {
    // Marked even when no such pick-up is live: the master's list of taken weapons may arrive
    // before the map adds them, and AddLevelPickUp must then create nothing.
    m_removed.insert(id);
    m_dropped.erase(id);
    auto it = m_live.find(id);
    if (it == m_live.end()) return;
    if (LastTrigger && LastTrigger.get() == it->second.get()) LastTrigger = nullptr;
    if (hv_GunPickUp* pickUp = it->second.get()) {
        // Gone for the look-ups at once, not at the end of the frame.
        pickUp->gameObject().SetActive(false);
        engine::Destroy(pickUp->gameObject());
    }
    m_live.erase(it);
}

void hv_GunPickUpManager::TrownGun(int gunID, const engine::Vector3& position, const std::array<int, 2>& ammo,
                                   bool autoDestroy) {
    const std::vector<int32_t> info{ammo[0], ammo[1], hv_GameManager::Statics().LocalPlayerViewID};
    // The count is local to this client, so two players can both send serial 1. The ids still
    // differ, because receivers pair the serial with the sender's actor number.
    const int32_t serial = ++m_nextSerial;
    realtime::NetworkView* view = networkView();
    if (!Networked(view)) {
        TrowGunRPC(serial, gunID, position, info, autoDestroy, LocalCall());
        return;
    }
    view->RPC("TrowGunRPC", realtime::RpcTarget::AllViaServer, serial, static_cast<int32_t>(gunID), position, info,
              autoDestroy);
}

void hv_GunPickUpManager::TrowGunRPC(int32_t serial, int32_t id, const engine::Vector3& point,
                                     const std::vector<int32_t>& info, bool AutoDestroy,
                                     const realtime::MessageInfo& message) {
    // The owner comes from the message's sender, not from an argument, so a client can only create
    // drops under its own number.
    const PickUpId key{message.sender.actorNumber(), serial};
    // In a room, an owner of 0 or below is refused, since owner 0 belongs to the map's weapons.
    if (key.owner <= 0 && realtime::Network::inRoom()) return;
    // Known also covers ids already removed, so a drop that arrives twice, or after it was taken,
    // is ignored.
    if (info.size() != 3 || !DamageCallChecks::IsFinite(point) || !ValidWeapon(id) || Known(key)) return;
    // Counts outside the range are pulled in, not refused: 25000 becomes 10000 and -3 becomes 0.
    const int clips = std::clamp(info[0], 0, MaxAmmo);
    const int bullets = std::clamp(info[1], 0, MaxAmmo);
    hv_GunPickUp* pickUp = Create(key, id, point, clips, bullets, 0.0f);
    if (!pickUp) return;
    pickUp->AutoDestroy = AutoDestroy;
    // Counted from the sending time, so clients agree whatever their delay: sent at server time
    // 100 with 15 s to live, the drop expires at 115 even where it arrived at 101. A value of 0
    // keeps it for good.
    m_dropped[key].expiresAt = AutoDestroy ? message.sentServerTime + pickUp->DestroyIn : 0.0;

    // The thrower may have left or died meanwhile: the weapon then just falls where it was thrown.
    engine::GameObject* thrower = FindPlayerRoot(info[2]);
    if (!thrower) return;
    // The thrown weapon appears close to the thrower, so its box ignores all of the thrower's
    // colliders before the push. The sphere volume that Create sizes is not exempted.
    engine::Collider* shape = pickUp->gameObject().GetComponent<engine::BoxCollider>();
    if (shape)
        for (engine::Collider* own : thrower->GetComponentsInChildren<engine::Collider>(true))
            if (own) engine::Physics::IgnoreCollision(*own, *shape);
    if (auto* body = pickUp->gameObject().GetComponent<engine::Rigidbody>())
        body->AddForce(thrower->transform().forward() * ForceImpulse, engine::ForceMode::Impulse);
}

void hv_GunPickUpManager::SendPickUp(const hv_GunPickUp& pickUp) {
    realtime::NetworkView* view = networkView();
    if (!Networked(view)) {
        PickUp(pickUp.id.owner, pickUp.id.serial, pickUp.GunID, LocalCall());
        return;
    }
    view->RPC("PickUp", realtime::RpcTarget::AllViaServer, pickUp.id.owner, pickUp.id.serial,
              static_cast<int32_t>(pickUp.GunID));
}

// Runs on every client for every request. The first one removes the pick-up; a second player's
// request for the same id then finds nothing and raises no event.
void hv_GunPickUpManager::PickUp(int32_t owner, int32_t serial, int32_t id, const realtime::MessageInfo& message) {
    const PickUpId key{owner, serial};
    hv_GunPickUp* pickUp = Find(key);
    if (!pickUp) {
        engine::Debug::Log("This Gun does not exist in this scene");
        // Remembering the unknown id matters for a late joiner: if this request is handled before
        // the master's SyncDroppedGun, that drop must not be created afterwards.
        m_removed.insert(key);
        return;
    }
    // A request naming another weapon than the one held under this id changes nothing.
    if (pickUp->GunID != id) return;
    // Filled before Remove, which drops the map entry and destroys the object these values are
    // read from.
    GunPickUpData data;
    data.ID = pickUp->GunID;
    data.ItemObject = pickUp->gameObject();
    data.Clips = pickUp->Info.Clips;
    data.Bullets = pickUp->Info.Bullets;
    Remove(key);
    // All clients lose the pick-up, but only the one that asked receives the weapon.
    if (message.sender.actorNumber() == realtime::Network::localPlayer().actorNumber())
        hv_EventHandler::PickUpGunEvent(data);
}

void hv_GunPickUpManager::RequestPickUps(const realtime::MessageInfo& message) {
    realtime::NetworkView* view = networkView();
    if (!Networked(view) || !realtime::Network::isMasterClient()) return;
    std::vector<int32_t> taken;
    // Only the map's weapons need listing as taken, because the newcomer places those itself. A
    // drop that is gone is simply not sent.
    for (const PickUpId& id : m_removed)
        if (id.owner == 0) taken.push_back(id.serial);
    view->RPC("SyncTakenPickUps", message.sender, taken);
    const double now = ServerNow();
    for (const auto& [id, dropped] : m_dropped) {
        const hv_GunPickUp* pickUp = Find(id);
        if (!pickUp) continue;
        // The remaining time is sent instead of the end time: expiry at 115 with the clock at 109
        // gives 6. The value -1 stands for a drop that stays.
        const float lifeLeft = dropped.expiresAt > 0.0 ? static_cast<float>(dropped.expiresAt - now) : -1.0f;
        // Already expired but not yet swept by OnUpdate; sending it would revive it on the
        // newcomer.
        if (dropped.expiresAt > 0.0 && lifeLeft <= 0.0f) continue;
        view->RPC("SyncDroppedGun", message.sender, id.owner, id.serial, static_cast<int32_t>(pickUp->GunID),
                  pickUp->transform().position(), std::vector<int32_t>{pickUp->Info.Clips, pickUp->Info.Bullets},
                  lifeLeft);
    }
}

void hv_GunPickUpManager::SyncTakenPickUps(const std::vector<int32_t>& serials, const realtime::MessageInfo& message) {
    if (!FromMaster(message)) return;
    for (int32_t serial : serials) Remove(PickUpId{0, serial});
}

void hv_GunPickUpManager::SyncDroppedGun(int32_t owner, int32_t serial, int32_t id, const engine::Vector3& point,
                                         const std::vector<int32_t>& ammo, float lifeLeft,
                                         const realtime::MessageInfo& message) {
    if (!FromMaster(message)) return;
    const PickUpId key{owner, serial};
    // The drop may already have come through TrowGunRPC, in which case Known keeps the existing
    // one. The weapon id is checked by Create.
    if (owner <= 0 || ammo.size() != 2 || !DamageCallChecks::IsFinite(point) || !std::isfinite(lifeLeft) || Known(key))
        return;
    hv_GunPickUp* pickUp =
            Create(key, id, point, std::clamp(ammo[0], 0, MaxAmmo), std::clamp(ammo[1], 0, MaxAmmo), 0.0f);
    if (!pickUp) return;
    pickUp->AutoDestroy = lifeLeft > 0.0f;
    // Turned back into a server time and capped by the pick-up's own lifetime: 6 s left at 110
    // gives 116, while 40 s would count as 15 with the default DestroyIn.
    m_dropped[key].expiresAt = lifeLeft > 0.0f ? ServerNow() + std::min(lifeLeft, pickUp->DestroyIn) : 0.0;
    // The throw is over, so the weapon is held at the position the master reported instead of
    // falling again.
    if (auto* body = pickUp->gameObject().GetComponent<engine::Rigidbody>()) body->setIsKinematic(true);
}

void hv_GunPickUpManager::ResetLevelPickUps(const realtime::MessageInfo& message) {
    if (realtime::Network::inRoom() && !FromMaster(message)) return;
    for (const auto& [serial, level] : m_level) {
        const PickUpId id{0, serial};
        // Weapons nobody took keep their object; dropped weapons are not in m_level and are left
        // alone.
        if (m_live.count(id)) continue;
        // Must come before AddLevelPickUp, which would otherwise find the id known and create
        // nothing. That call's try_emplace meets an existing serial, so m_level does not change
        // under this loop.
        m_removed.erase(id);
        AddLevelPickUp(serial, level.gunID, level.position, level.clips, level.bullets, level.radius);
    }
}

}  // namespace game
