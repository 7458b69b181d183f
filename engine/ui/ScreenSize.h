#pragma once
#include "engine/core/World.h"
#include "engine/math/Vector2.h"
#include "engine/render/Screen.h"

namespace engine {

/// The world's screen size in pixels (the drawing surface the client keeps up to date).
inline Vector2 ScreenSizeOf(World& world) {
    const ScreenState& screen = world.Static<ScreenState>();
    return {static_cast<float>(screen.width), static_cast<float>(screen.height)};
}

}  // namespace engine
