/*
 * Lists a light with the world's RenderSystem while it is enabled, keeps the spot angle and shadow
 * strength within their limits, and gives the light enums printable names.
 */
#include "engine/render/Light.h"

#include "engine/render/RenderSystem.h"

namespace engine {

const char* ToString(LightType type) {
    switch (type) {
    case LightType::Directional: return "Directional";
    case LightType::Point: return "Point";
    case LightType::Spot: return "Spot";
    }
    // Reached only by a value that matches no enumerator, such as one cast from an integer.
    return "Unknown";
}

const char* ToString(LightShadows shadows) {
    switch (shadows) {
    case LightShadows::None: return "None";
    case LightShadows::Hard: return "Hard";
    case LightShadows::Soft: return "Soft";
    }
    return "Unknown";
}

void Light::setSpotAngle(float degrees) { m_spotAngle = Mathf::Clamp(degrees, 1.0f, 179.0f); }
void Light::setShadowStrength(float value) { m_shadowStrength = Mathf::Clamp01(value); }

void Light::OnEnable() { world().System<RenderSystem>().Add(*this); }
void Light::OnDisable() { world().System<RenderSystem>().Remove(*this); }

}  // namespace engine
