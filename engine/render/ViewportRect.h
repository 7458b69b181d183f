#pragma once
#include "engine/math/Vector2.h"

namespace engine {

/// A camera's rectangle: normalised (0..1 of the screen) for Camera::rect, pixels for Camera::pixelRect.
/// Origin bottom left, y up.
struct ViewportRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 1.0f;
    float height = 1.0f;

    constexpr ViewportRect() = default;
    constexpr ViewportRect(float x_, float y_, float width_, float height_)
            : x(x_), y(y_), width(width_), height(height_) {}

    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x <= xMax() && p.y >= y && p.y <= yMax(); }
};

}  // namespace engine
