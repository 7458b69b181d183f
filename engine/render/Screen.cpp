/*
 * Static accessors over the ScreenState that WorldStatic supplies, holding no values of their own.
 */
#include "engine/render/Screen.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

int Screen::width() { return WorldStatic<ScreenState>().width; }
int Screen::height() { return WorldStatic<ScreenState>().height; }

void Screen::SetResolution(int width, int height) {
    ScreenState& state = WorldStatic<ScreenState>();
    state.width = std::max(width, 1);
    state.height = std::max(height, 1);
}

float Screen::dpi() { return WorldStatic<ScreenState>().dpi; }
// Zero, negative and NaN values all fail the comparison and give 96.
void Screen::setDpi(float dpi) { WorldStatic<ScreenState>().dpi = dpi > 0.0f ? dpi : 96.0f; }

}  // namespace engine
