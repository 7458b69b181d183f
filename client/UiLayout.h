#pragma once
// Where the interface's windows and HUD panels go on the screen. The game's widget model leaves its top-level
// elements unplaced; the client puts each into a region of the screen by the element's name, stacked in
// hierarchy order inside the region, so no two share pixels: the clock and the scores top centre, the kill feed
// top right, health bottom left, ammunition bottom right, the chat on the left, the match's menus in the middle
// band, the lobby's windows in the middle column. Overlays (fades, damage pointers, name tags) cover the whole screen
// and stack nowhere.
#include <string_view>

namespace client {

enum class UiRegion {
    TopLeft,
    Left,
    BottomLeft,
    TopCentre,
    BottomCentre,
    TopRight,
    Right,
    BottomRight,
    Menu,     // the middle band: the match's menus (side choice, scoreboard, pause, the final screens)
    Window,   // the whole middle column: the lobby's windows, dialogs, pop-ups, the settings
    Overlay,  // the whole screen, not stacked
};
inline constexpr int UiRegionCount = static_cast<int>(UiRegion::Overlay) + 1;

/// The region of a top-level element by its object name; Window for names the table does not know.
UiRegion RegionOf(std::string_view objectName);

struct UiArea {
    float x = 0, y = 0, w = 0, h = 0;  // pixels, origin top left, y down
    bool fromBottom = false;           // stacks upwards from the bottom edge
    bool centred = false;              // a stack shorter than the area sits in its middle
};

/// The area of a region on a screen of `width` x `height` pixels (regions never overlap, the overlay aside).
UiArea AreaOf(UiRegion region, float width, float height);

}  // namespace client
