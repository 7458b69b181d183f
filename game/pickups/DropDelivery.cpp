/*
 * Plays one air drop from marker to kit. Dispatch stores the parameters, places the parts and
 * starts Deliver, a coroutine that grows the marker, lowers the package, waits, spawns the kit and
 * destroys the object. Dispatch has to run first, since Deliver relies on its positions and on its
 * lower bound for DeliveryTime.
 */
#include "game/pickups/DropDelivery.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/Debug.h"
#include "engine/math/Mathf.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "engine/time/Time.h"
#include "game/pickups/SupplyKit.h"
#include "game/weapons/ExplosionDamage.h"
#include "realtime/scene/Network.h"

namespace game {

namespace {

engine::Transform& MakeChild(engine::Transform& parent, const char* name) {
    engine::GameObject& child = engine::GameObject::Create(name);
    child.transform().SetParent(&parent, false);
    return child.transform();
}

}  // namespace

std::string hv_DropDelivery::CountdownText(float seconds) {
    // Rounds to the nearest second, so 3.5 shows as 04 and 0.4 as 00. The lower bound absorbs the
    // slightly negative time left on the last step of the fall.
    const int whole = std::max(0, static_cast<int>(std::lround(seconds)));
    return fmt::format("{:02}:{:02}", 0, whole);
}

void hv_DropDelivery::Dispatch(const engine::Vector3& position, float deliveryTime, const std::string& kitTemplate,
                               const PickUpId& id) {
    InstaceTemplate = kitTemplate;
    // Deliver divides by this value, so zero or less is raised to 0.01 s.
    DeliveryTime = std::max(deliveryTime, 0.01f);
    kitId = id;
    if (!PackageHolder) PackageHolder = MakeChild(transform(), "Package");
    if (!CircleTransform) CircleTransform = MakeChild(transform(), "Circle");
    transform().setPosition(position + engine::Vector3(0.0f, -0.1f, 0.0f));
    // Set after the delivery itself has moved: the height is measured from the new position, and
    // moving a parent would shift a child placed earlier.
    PackageHolder->setPosition(transform().position() + engine::Vector3(0.0f, DropHeight, 0.0f));
    CircleTransform->setLocalScale(engine::Vector3::zero());
    lineHeight = 0.0f;
    TimeText.clear();
    StartCoroutine(Deliver());
}

engine::Routine hv_DropDelivery::Deliver() {
    float d = 0.0f;
    while (d < 1.0f) {
        d += engine::Time::deltaTime() * MarkerGrowthSpeed;
        // Progress can overshoot 1 on the last frame; the cap makes the curve end at its value for
        // 1. At 0.5 per second the growth takes about 2 s.
        const float v = LineExpandCurve.Evaluate(std::min(d, 1.0f));
        if (CircleTransform) CircleTransform->setLocalScale(engine::Vector3(3.0f, 3.0f, 3.0f) * v);
        lineHeight = DropHeight * v;
        co_await engine::NextFrame();
    }
    d = 0.0f;
    // Fixed once, so each step interpolates from the same start rather than from the package's
    // latest position.
    const engine::Vector3 start = PackageHolder ? PackageHolder->position() : transform().position();
    TimeText = CountdownText(DeliveryTime);
    while (d < 1.0f) {
        d += engine::Time::deltaTime() / DeliveryTime;
        const float t = engine::Mathf::Clamp01(DropCurve.Evaluate(std::min(d, 1.0f)));
        if (PackageHolder) PackageHolder->setPosition(engine::Vector3::Lerp(start, transform().position(), t));
        // Follows elapsed time, not DropCurve: with 4 s and d at 0.25 it shows 00:03 wherever the
        // package is.
        TimeText = CountdownText(DeliveryTime * (1.0f - d));
        co_await engine::NextFrame();
    }
    co_await engine::WaitForSeconds(LandingWait);
    const engine::Vector3 spot = transform().position();
    if (!DeliveryEffect.empty())
        if (engine::GameObject* effect = engine::Instantiate(DeliveryEffect, spot, engine::Quaternion::identity()))
            // Every client plays the landing; only the caller's deals its damage, once.
            if (auto* blast = effect->GetComponent<hv_ExplosionDamage>())
                blast->isNetwork = kitId.owner != realtime::Network::localPlayer().actorNumber();
    // A missing template only skips the kit; the sound and the clean-up below still run.
    if (InstaceTemplate.empty() || !engine::World::current().templates().Has(InstaceTemplate)) {
        engine::Debug::Log("No kit instance");
    } else {
        // The lambda captures this local copy by value, so it does not depend on the delivery
        // object.
        const PickUpId id = kitId;
        engine::Instantiate(InstaceTemplate, spot, engine::Quaternion::identity(), nullptr,
                            [id](engine::GameObject& kit) {
                                for (SupplyKit* supply : kit.GetComponents<SupplyKit>()) supply->dropId = id;
                            });
    }
    if (DropSound) engine::AudioSource::PlayClipAtPoint(DropSound, spot, 1.0f);
    engine::Destroy(gameObject());
}

}  // namespace game
