#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Behaviour.h"
#include "game/core/Multicast.h"

namespace engine {
class Transform;
}

namespace game {

struct ShakerPresent;

/// Shakes the local player's camera pivot: keeps one running shake per key (a new request under a running key
/// restarts it at full strength), sums their noise offsets every frame and writes the sum, around the pivot's
/// rest position, into its local position. The pivot returns to rest when the last shake has decayed.
class hv_CameraShaker : public engine::Behaviour {
public:
    std::shared_ptr<ShakerPresent> testPresent, testPresen2;  // presets of the two test commands
    engine::Vector3 OrigiPosition = engine::Vector3::zero();  // rest local position of the pivot
    engine::Quaternion DefaultCamRot = engine::Quaternion::identity();
    /// The running shakes in the order they were requested (read by index: a removal mid-pass moves the next
    /// entry to the removed one's place).
    std::vector<std::pair<std::string, std::shared_ptr<ShakerPresent>>> shakersRunning;
    engine::Ref<engine::Transform> m_Transform;

    /// Listener of the hub's onLocalPlayerShake.
    void OnShake(const std::shared_ptr<ShakerPresent>& present, const std::string& key, float influence);
    /// Starts or restarts the shake under `key`; a missing preset is ignored.
    void AddShake(const std::shared_ptr<ShakerPresent>& present, const std::string& key, float influence);
    /// The noise offset of one shake at the game clock's time (see ShakeAt).
    static engine::Vector2 Shake(float amplitude, float frequency, int octaves, float persistance, float lacunarity,
                                 float burstFrequency, int burstContrast, float influence);
    /// The noise offset at time `t` seconds: a fractal sum of `octaves` Perlin octaves under a slow burst envelope.
    static engine::Vector2 ShakeAt(double t, float amplitude, float frequency, int octaves, float persistance,
                                   float lacunarity, float burstFrequency, int burstContrast, float influence);
    /// True while the per-frame shake routine runs.
    bool isShaking() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine ShakeRoutine();

    SubscriptionId m_shakeSub = 0;
    engine::RoutineHandle m_routine;
};

}  // namespace game
