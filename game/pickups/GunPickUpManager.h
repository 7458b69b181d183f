#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "game/core/ManagedBehaviour.h"
#include "game/core/Multicast.h"
#include "game/pickups/PickUpId.h"
#include "game/weapons/GunDropTarget.h"
#include "realtime/scene/NetworkTypes.h"

namespace realtime {
struct Player;
}

namespace game {

class hv_GunPickUp;

/// The scene's weapon pick-ups, kept alike on every client. Pick-ups are known by id (PickUpId), never by
/// object name. Requests to take one and drops travel through the room service to every client, the
/// sender's included, so every client handles them in the one order the service gives: the first request for
/// a pick-up wins it, a later one finds it gone. A client that joins late asks the master for the pick-ups
/// taken and dropped so far.
class hv_GunPickUpManager : public hv_ManagedBehaviour, public GunDropTarget {
public:
    HV_MANAGED_HOOKS(hv_GunPickUpManager)

    static constexpr int MaxAmmo = 10000;  // clips or rounds a dropped weapon may carry

    float ForceImpulse = 3.0f;  // push along the thrower's forward direction
    /// The pick-up the local player entered last; only it reacts to the pick-up key.
    engine::Ref<hv_GunPickUp> LastTrigger;

    /// The scene's manager; null when there is none.
    static hv_GunPickUpManager* Instance();

    /// Puts a weapon the map places: id {0, serial}.
    hv_GunPickUp* AddLevelPickUp(int32_t serial, int gunID, const engine::Vector3& position, int clips, int bullets,
                                 float radius);
    /// The live pick-up with that id; null when there is none (never was, taken, or gone).
    hv_GunPickUp* Find(const PickUpId& id) const;
    /// Live pick-ups.
    size_t count() const { return m_live.size(); }

    void TrownGun(int gunID, const engine::Vector3& position, const std::array<int, 2>& ammo,
                  bool autoDestroy) override;
    /// Asks every client to hand the pick-up to the local player.
    void SendPickUp(const hv_GunPickUp& pickUp);

    // ---- Remote calls ----
    /// A dropped weapon: the thrower's serial, weapon, place, [clips, bullets, thrower view id], lifetime.
    void TrowGunRPC(int32_t serial, int32_t id, const engine::Vector3& point, const std::vector<int32_t>& info,
                    bool AutoDestroy, const realtime::MessageInfo& message);
    /// A request to take pick-up {owner, serial} holding weapon `id`.
    void PickUp(int32_t owner, int32_t serial, int32_t id, const realtime::MessageInfo& message);
    /// A late joiner asks the master for the state.
    void RequestPickUps(const realtime::MessageInfo& message);
    /// From the master: the map's pick-ups already taken.
    void SyncTakenPickUps(const std::vector<int32_t>& serials, const realtime::MessageInfo& message);
    /// From the master: a dropped weapon still lying, with its remaining lifetime (s; below 0: none).
    void SyncDroppedGun(int32_t owner, int32_t serial, int32_t id, const engine::Vector3& point,
                        const std::vector<int32_t>& ammo, float lifeLeft, const realtime::MessageInfo& message);
    /// From the master at a round's end: the map's weapons taken this round lie in their places again.
    void ResetLevelPickUps(const realtime::MessageInfo& message);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnUpdate() override;

private:
    struct Dropped {
        double expiresAt = 0.0;  // server time; 0: stays
    };
    struct Level {
        int gunID = 0;
        engine::Vector3 position;
        int clips = 0, bullets = 0;
        float radius = 0.0f;
    };

    hv_GunPickUp* Create(const PickUpId& id, int gunID, const engine::Vector3& position, int clips, int bullets,
                         float radius);
    /// Removes a pick-up everywhere it is kept, remembering the id so that a late copy is never created.
    void Remove(const PickUpId& id);
    bool Known(const PickUpId& id) const { return m_live.count(id) || m_removed.count(id); }
    bool ValidWeapon(int32_t id) const;
    static double ServerNow();

    std::map<PickUpId, engine::Ref<hv_GunPickUp>> m_live;
    std::map<PickUpId, Dropped> m_dropped;
    std::set<PickUpId> m_removed;
    std::map<int32_t, Level> m_level;  // the map's weapons by serial, as placed
    int32_t m_nextSerial = 0;
    SubscriptionId m_roundEndSub = 0;
};

}  // namespace game
