#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/GameObject.h"
#include "game/core/ManagedBehaviour.h"
#include "game/core/Multicast.h"
#include "game/pickups/PickUpId.h"
#include "realtime/scene/NetworkTypes.h"

namespace engine {
class AudioClip;
}

namespace game {

class hv_AmmoKit;
class hv_MedicalKit;

/// The scene's kits. Map kits are its children, numbered at creation (medical kits first, then ammunition
/// kits, in hierarchy order: the same numbers on every client); a taken one is hidden on every client and
/// shows again TimeToRespawn seconds later. Dropped kits are known by their delivery's id. A client that
/// joins late asks the master which map kits are hidden and for how long still.
class hv_ItemManager : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_ItemManager)

    static constexpr std::string_view Tag = "ItemManager";

    std::vector<engine::Ref<hv_MedicalKit>> m_allmedkit;
    std::vector<engine::Ref<hv_AmmoKit>> m_allammo;
    float TimeToRespawn = 15.0f;  // s
    std::shared_ptr<engine::AudioClip> PickSound;
    int each_id = 0;

    /// The scene's item manager; null when there is none.
    static hv_ItemManager* Instance();

    /// Asks every client to hide map kit `t_id`.
    void DisableNew(int t_id);
    /// Asks every client to remove dropped kit `id`.
    void DestroyGO(const PickUpId& id);
    /// Registers a dropped kit; false when that kit was already taken (it must not appear).
    bool AddDroppedKit(engine::GameObject& kit, const PickUpId& id);
    /// Seconds until map kit `m_id` shows again; 0 when it is showing.
    float RespawnLeft(int m_id) const;
    /// The map kit object with that id; null for an unknown id.
    engine::GameObject* MapKit(int m_id) const;
    /// The dropped kit object with that id; null when there is none.
    engine::GameObject* DroppedKit(const PickUpId& id) const;

    // ---- Remote calls ----
    void DisableGO(int32_t m_id, const realtime::MessageInfo& message);
    void DestroyGOSync(int32_t owner, int32_t serial, const realtime::MessageInfo& message);
    void RequestKits(const realtime::MessageInfo& message);
    /// From the master: hidden map kits and the milliseconds each stays hidden.
    void SyncKits(const std::vector<int32_t>& ids, const std::vector<int32_t>& msLeft,
                  const realtime::MessageInfo& message);
    /// From the master at a round's end: every hidden map kit shows again.
    void ResetKits(const realtime::MessageInfo& message);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnUpdate() override;

private:
    void Hide(int m_id, float seconds, bool playSound);

    std::map<int, float> m_respawn;  // hidden map kit -> s left: one countdown per kit
    std::map<PickUpId, engine::Ref<engine::GameObject>> m_dropped;
    std::set<PickUpId> m_removedDrops;
    SubscriptionId m_roundEndSub = 0;
};

}  // namespace game
