/*
 * Hides and restores the map's kits and tracks the dropped ones, alike on every client. A map kit
 * has a number from Awake; taking it runs DisableNew, DisableGO and Hide, which start a countdown
 * in m_respawn that OnUpdate ends by showing the kit again. A dropped kit is known by its PickUpId
 * and, once taken, is destroyed for good through DestroyGO. Late joiners get the running
 * countdowns from the master, and a round's end clears them all.
 */
#include "game/pickups/ItemManager.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/audio/AudioSource.h"
#include "engine/time/Time.h"
#include "game/core/EventHandler.h"
#include "game/pickups/AmmoKit.h"
#include "game/pickups/LocalCall.h"
#include "game/pickups/MedicalKit.h"
#include "realtime/scene/Network.h"
#include "realtime/scene/NetworkView.h"
#include "realtime/scene/RpcRegistry.h"

namespace game {

hv_ItemManager* hv_ItemManager::Instance() { return engine::FindObjectOfType<hv_ItemManager>(); }

void hv_ItemManager::Awake() {
    hv_ManagedBehaviour::Awake();
    engine::World& world = engine::World::current();
    realtime::RegisterRpc(world, "DisableGO", &hv_ItemManager::DisableGO);
    realtime::RegisterRpc(world, "DestroyGOSync", &hv_ItemManager::DestroyGOSync);
    realtime::RegisterRpc(world, "RequestKits", &hv_ItemManager::RequestKits);
    realtime::RegisterRpc(world, "SyncKits", &hv_ItemManager::SyncKits);
    realtime::RegisterRpc(world, "ResetKits", &hv_ItemManager::ResetKits);
    // These numbers travel between clients, so each client must find the kits in the same order.
    // Medical kits are numbered first: with three of them, the first ammo kit gets the starting
    // number plus 3.
    for (hv_MedicalKit* kit : GetComponentsInChildren<hv_MedicalKit>()) {
        kit->m_id = each_id++;
        m_allmedkit.emplace_back(*kit);
    }
    for (hv_AmmoKit* kit : GetComponentsInChildren<hv_AmmoKit>()) {
        kit->m_id = each_id++;
        m_allammo.emplace_back(*kit);
    }
}

void hv_ItemManager::OnEnable() {
    hv_ManagedBehaviour::OnEnable();
    m_roundEndSub = hv_EventHandler::OnRoundEnd().Add(*this, [this] {
        // Sent by the master through the room service: in the one order every client also sees the kits taken.
        realtime::NetworkView* view = networkView();
        if (!Networked(view))
            ResetKits(LocalCall());
        else if (realtime::Network::isMasterClient())
            view->RPC("ResetKits", realtime::RpcTarget::AllViaServer);
    });
}

void hv_ItemManager::OnDisable() {
    hv_EventHandler::OnRoundEnd().Remove(m_roundEndSub);
    hv_ManagedBehaviour::OnDisable();
}

// Only kits with a running countdown are hidden, so these are the ones to show. Clearing the table
// afterwards stops OnUpdate from counting for kits that are already back.
void hv_ItemManager::ResetKits(const realtime::MessageInfo& message) {
    if (realtime::Network::inRoom() && !FromMaster(message)) return;
    for (const auto& [id, left] : m_respawn)
        if (engine::GameObject* kit = MapKit(id)) kit->SetActive(true);
    m_respawn.clear();
}

void hv_ItemManager::Start() {
    realtime::NetworkView* view = networkView();
    if (Networked(view) && !realtime::Network::isMasterClient())
        view->RPC("RequestKits", realtime::RpcTarget::MasterClient);
}

// Both lists share one numbering, so at most one kit matches. Kits that no longer exist are
// skipped, and an unknown number gives null.
engine::GameObject* hv_ItemManager::MapKit(int m_id) const {
    for (const auto& kit : m_allmedkit)
        if (kit && kit->m_id == m_id) return &kit->gameObject();
    for (const auto& kit : m_allammo)
        if (kit && kit->m_id == m_id) return &kit->gameObject();
    return nullptr;
}

engine::GameObject* hv_ItemManager::DroppedKit(const PickUpId& id) const {
    auto it = m_dropped.find(id);
    return it == m_dropped.end() ? nullptr : it->second.get();
}

// A result of 0 means no countdown is running for this number, which includes numbers that name no
// kit.
float hv_ItemManager::RespawnLeft(int m_id) const {
    auto it = m_respawn.find(m_id);
    return it == m_respawn.end() ? 0.0f : it->second;
}

void hv_ItemManager::DisableNew(int t_id) {
    realtime::NetworkView* view = networkView();
    if (!Networked(view)) {
        DisableGO(t_id, LocalCall());
        return;
    }
    view->RPC("DisableGO", realtime::RpcTarget::All, static_cast<int32_t>(t_id));
}

void hv_ItemManager::DisableGO(int32_t m_id, const realtime::MessageInfo&) { Hide(m_id, TimeToRespawn, true); }

// Shared by a fresh pick-up, with the full time and a sound, and by SyncKits, with the time left
// and no sound.
void hv_ItemManager::Hide(int m_id, float seconds, bool playSound) {
    engine::GameObject* kit = MapKit(m_id);
    if (!kit) return;  // an id from the network that names no kit of this map
    if (playSound && PickSound) engine::AudioSource::PlayClipAtPoint(PickSound, kit->transform().position(), 1.0f);
    // A kit taken again while hidden restarts its one countdown.
    m_respawn[m_id] = seconds;
    kit->SetActive(false);
}

void hv_ItemManager::OnUpdate() {
    const float dt = engine::Time::deltaTime();
    for (auto it = m_respawn.begin(); it != m_respawn.end();) {
        it->second -= dt;
        if (it->second > 0.0f) {
            ++it;
            continue;
        }
        if (engine::GameObject* kit = MapKit(it->first)) kit->SetActive(true);
        it = m_respawn.erase(it);
    }
}

void hv_ItemManager::DestroyGO(const PickUpId& id) {
    realtime::NetworkView* view = networkView();
    if (!Networked(view)) {
        DestroyGOSync(id.owner, id.serial, LocalCall());
        return;
    }
    view->RPC("DestroyGOSync", realtime::RpcTarget::All, id.owner, id.serial);
}

void hv_ItemManager::DestroyGOSync(int32_t owner, int32_t serial, const realtime::MessageInfo&) {
    const PickUpId id{owner, serial};
    // Recorded even when the kit is not here yet, so that AddDroppedKit refuses it if it is
    // delivered after the message that removes it.
    m_removedDrops.insert(id);
    auto it = m_dropped.find(id);
    if (it == m_dropped.end()) return;
    if (engine::GameObject* kit = it->second.get()) {
        kit->SetActive(false);
        engine::Destroy(*kit);
    }
    m_dropped.erase(it);
}

// On false the kit is neither renamed nor kept, and the caller still holds an object that must not
// stay in play. This happens when the id was already taken or is already registered.
bool hv_ItemManager::AddDroppedKit(engine::GameObject& kit, const PickUpId& id) {
    if (m_removedDrops.count(id) || m_dropped.count(id)) return false;
    kit.setName(fmt::format("Kit{}.{}", id.owner, id.serial));
    m_dropped[id] = kit;
    return true;
}

void hv_ItemManager::RequestKits(const realtime::MessageInfo& message) {
    realtime::NetworkView* view = networkView();
    if (!view || !realtime::Network::isMasterClient()) return;
    std::vector<int32_t> ids, msLeft;
    for (const auto& [id, left] : m_respawn) {
        ids.push_back(id);
        // Rounded up so that a running countdown never becomes 0: 0.4 ms left is sent as 1,
        // whereas 0 would make SyncKits skip the kit and leave it visible.
        msLeft.push_back(static_cast<int32_t>(std::ceil(left * 1000.0f)));
    }
    view->RPC("SyncKits", message.sender, ids, msLeft);
}

void hv_ItemManager::SyncKits(const std::vector<int32_t>& ids, const std::vector<int32_t>& msLeft,
                              const realtime::MessageInfo& message) {
    // The two lists are read in pairs by index, so lists of different length are dropped whole.
    if (!FromMaster(message) || ids.size() != msLeft.size()) return;
    for (size_t i = 0; i < ids.size(); ++i) {
        // Milliseconds back to seconds, so 12345 becomes 12.345, held between 0 and the full
        // respawn time.
        const float seconds = std::clamp(static_cast<float>(msLeft[i]) / 1000.0f, 0.0f, TimeToRespawn);
        if (seconds > 0.0f) Hide(ids[i], seconds, false);
    }
}

}  // namespace game
