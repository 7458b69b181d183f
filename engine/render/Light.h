#pragma once
#include "engine/math/Color.h"
#include "engine/scene/Behaviour.h"

namespace engine {

enum class LightType { Directional, Point, Spot };
const char* ToString(LightType type);
enum class LightShadows { None, Hard, Soft };
const char* ToString(LightShadows shadows);

/// A light source. Directional lights shine along the transform's +z; spot lights too, within spotAngle.
class Light : public Behaviour {
public:
    LightType type() const { return m_type; }
    void setType(LightType type) { m_type = type; }
    const Color& color() const { return m_color; }
    void setColor(const Color& color) { m_color = color; }
    float intensity() const { return m_intensity; }
    void setIntensity(float value) { m_intensity = value < 0.0f ? 0.0f : value; }
    /// Reach of point and spot lights in metres.
    float range() const { return m_range; }
    void setRange(float metres) { m_range = metres < 0.0f ? 0.0f : metres; }
    /// Full cone angle of spot lights in degrees, clamped to [1, 179].
    float spotAngle() const { return m_spotAngle; }
    void setSpotAngle(float degrees);
    LightShadows shadows() const { return m_shadows; }
    void setShadows(LightShadows shadows) { m_shadows = shadows; }
    /// 0..1.
    float shadowStrength() const { return m_shadowStrength; }
    void setShadowStrength(float value);
    int cullingMask() const { return m_cullingMask; }
    void setCullingMask(int mask) { m_cullingMask = mask; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    LightType m_type = LightType::Point;
    Color m_color = Color::white();
    float m_intensity = 1.0f;
    float m_range = 10.0f;
    float m_spotAngle = 30.0f;
    LightShadows m_shadows = LightShadows::None;
    float m_shadowStrength = 1.0f;
    int m_cullingMask = -1;
};

}  // namespace engine
