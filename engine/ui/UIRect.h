#pragma once
#include <iosfwd>
#include <string>

#include "engine/math/Vector2.h"

namespace engine {

/// An axis-aligned rectangle in screen pixels or canvas units. The interface's coordinates put the origin
/// at the bottom-left corner of the screen with y pointing up (anchor (0, 0) is the bottom-left corner).
struct UIRect {
    float x = 0.0f;  // left edge
    float y = 0.0f;  // bottom edge
    float width = 0.0f;
    float height = 0.0f;

    constexpr UIRect() = default;
    constexpr UIRect(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}
    static constexpr UIRect MinMax(Vector2 min, Vector2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 min() const { return {x, y}; }
    constexpr Vector2 max() const { return {x + width, y + height}; }
    constexpr Vector2 size() const { return {width, height}; }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    /// Edges included.
    constexpr bool Contains(Vector2 point) const {
        return point.x >= x && point.x <= x + width && point.y >= y && point.y <= y + height;
    }
    /// The same rectangle with the origin at the top-left corner and y pointing down (for drawing backends).
    constexpr UIRect FlippedY(float screenHeight) const { return {x, screenHeight - (y + height), width, height}; }

    /// "(x:0.00, y:0.00, width:0.00, height:0.00)".
    std::string ToString() const;
};

/// Equal when every field is within 1e-3 (pixels or units).
bool operator==(const UIRect& a, const UIRect& b);
inline bool operator!=(const UIRect& a, const UIRect& b) { return !(a == b); }
std::ostream& operator<<(std::ostream& os, const UIRect& r);

}  // namespace engine
