#pragma once
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/UIRect.h"

namespace engine {

enum class ImageType { Simple, Filled };
const char* ToString(ImageType type);
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
const char* ToString(FillMethod method);

/// A picture (a sprite by name, resolved by the drawing backend) tinted by the colour; Filled images
/// show only `fillAmount` of the picture (health bars, cool-down rings).
class Image final : public Graphic {
public:
    /// Empty: a plain rectangle of the colour.
    const std::string& sprite() const { return m_sprite; }
    void setSprite(std::string value) { m_sprite = std::move(value); }
    ImageType type() const { return m_type; }
    void setType(ImageType value) { m_type = value; }
    /// 0..1; values outside are clamped, non-finite ones ignored.
    float fillAmount() const { return m_fillAmount; }
    void setFillAmount(float value);
    FillMethod fillMethod() const { return m_fillMethod; }
    void setFillMethod(FillMethod value) { m_fillMethod = value; }
    /// Side or corner the fill starts from (0 = left/bottom, method dependent).
    int fillOrigin() const { return m_fillOrigin; }
    void setFillOrigin(int value) { m_fillOrigin = value; }
    bool fillClockwise() const { return m_fillClockwise; }
    void setFillClockwise(bool value) { m_fillClockwise = value; }
    bool preserveAspect() const { return m_preserveAspect; }
    void setPreserveAspect(bool value) { m_preserveAspect = value; }

private:
    std::string m_sprite;
    ImageType m_type = ImageType::Simple;
    float m_fillAmount = 1.0f;
    FillMethod m_fillMethod = FillMethod::Radial360;
    int m_fillOrigin = 0;
    bool m_fillClockwise = true;
    bool m_preserveAspect = false;
};

/// A texture by name drawn with a region of its coordinates (minimap, camera feeds).
class RawImage final : public Graphic {
public:
    const std::string& texture() const { return m_texture; }
    void setTexture(std::string value) { m_texture = std::move(value); }
    /// Texture coordinates 0..1 of the region shown.
    const UIRect& uvRect() const { return m_uvRect; }
    void setUvRect(const UIRect& value) { m_uvRect = value; }

private:
    std::string m_texture;
    UIRect m_uvRect{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace engine
