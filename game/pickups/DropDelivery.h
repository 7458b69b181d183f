#pragma once
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/math/AnimationCurve.h"
#include "engine/math/Vector3.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Transform.h"
#include "game/core/ManagedBehaviour.h"
#include "game/pickups/PickUpId.h"

namespace engine {
class AudioClip;
}

namespace game {

/// One air drop arriving on this client: a marker circle grows at the spot, a package falls from high above
/// over the delivery time while a countdown shows the time left, and 1.5 s after the landing the kit appears
/// (keeping the delivery's id) and the delivery goes away.
class hv_DropDelivery : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_DropDelivery)

    static constexpr float DropHeight = 500.0f;       // m above the spot the package starts
    static constexpr float MarkerGrowthSpeed = 0.5f;  // progress per second
    static constexpr float LandingWait = 1.5f;        // s

    engine::Ref<engine::Transform> PackageHolder;    // made at dispatch when not set
    engine::Ref<engine::Transform> CircleTransform;  // made at dispatch when not set
    /// Template made on landing; none when empty. A landing blast deals damage on the caller's client only.
    std::string DeliveryEffect;
    /// The countdown above the spot, "00:SS"; empty before the fall.
    std::string TimeText;
    engine::AnimationCurve DropCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    engine::AnimationCurve LineExpandCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    std::shared_ptr<engine::AudioClip> DropSound;
    float DeliveryTime = 4.0f;  // s
    std::string InstaceTemplate;
    PickUpId kitId;
    float lineHeight = 0.0f;  // m: the vertical line's top above the spot

    /// Starts the delivery of kit `kitTemplate` at `position` over `deliveryTime` seconds.
    void Dispatch(const engine::Vector3& position, float deliveryTime, const std::string& kitTemplate,
                  const PickUpId& id);
    /// The countdown text for `seconds` left: minutes 0, whole seconds, never below zero.
    static std::string CountdownText(float seconds);

private:
    engine::Routine Deliver();
};

}  // namespace game
