/*
 * Maps an element's name to a screen region and a region to a pixel rectangle. The two steps are
 * independent and keep no state: the caller asks RegionOf first, passes the result to AreaOf with
 * the current screen size, and does the stacking inside the area itself. Names outside the table
 * fall back to the middle column.
 */
#include "client/UiLayout.h"

#include <algorithm>
#include <utility>

namespace client {

namespace {

constexpr float Margin = 8.0f;  // px from the screen's edges and between regions

// Searched from the top with an exact, case-sensitive match, so a renamed element silently moves
// to Window until its entry here is renamed too.
constexpr std::pair<std::string_view, UiRegion> Regions[] = {
        // The match's HUD.
        {"TimeText", UiRegion::TopCentre},
        {"WaitingText", UiRegion::TopCentre},
        {"MatchInformation", UiRegion::TopCentre},
        {"StartCountDown", UiRegion::TopCentre},
        {"EndCountDown", UiRegion::TopCentre},
        {"TeamDeathMatchUI", UiRegion::TopCentre},
        {"FreeForAllUI", UiRegion::TopCentre},
        {"CaptureOfFlagUI", UiRegion::TopCentre},
        {"KillFeed", UiRegion::TopRight},
        {"KickVotePanel", UiRegion::TopLeft},
        {"IdleWarning", UiRegion::TopLeft},
        {"Chat", UiRegion::Left},
        {"ChatUI", UiRegion::Left},
        {"Health", UiRegion::BottomLeft},
        {"Ammo", UiRegion::BottomRight},
        {"KillCamView", UiRegion::BottomCentre},
        {"StopSpectating", UiRegion::BottomCentre},
        {"HUD", UiRegion::BottomCentre},
        {"ControlManager", UiRegion::BottomCentre},
        // Drawn over the whole screen.
        {"FadeCover", UiRegion::Overlay},
        {"DamageIndicator", UiRegion::Overlay},
        {"HitMarker", UiRegion::Overlay},
        {"NameTags", UiRegion::Overlay},
        {"Loading", UiRegion::Overlay},
        {"Black", UiRegion::Overlay},
        // The lobby around its middle window.
        {"TopMenu", UiRegion::TopLeft},
        {"FriendsButton", UiRegion::BottomLeft},
        {"LobbyChat", UiRegion::TopRight},
        {"Friends", UiRegion::Right},
        // The match's menus; everything else (the lobby's windows, pop-ups, the settings) takes the middle column.
        {"Scoreboard", UiRegion::Menu},
        {"GameFinish", UiRegion::Menu},
        {"FinalPanel", UiRegion::Menu},
        {"SideMenu", UiRegion::Menu},
        {"PauseMenu", UiRegion::Menu},
};

}  // namespace

UiRegion RegionOf(std::string_view name) {
    for (const auto& [known, region] : Regions)
        if (known == name) return region;
    return UiRegion::Window;
}

// Each area is inset by Margin on all sides, so neighbours lie 16 px apart. On 1920 x 1080 the
// side columns are 537.6 px wide and the middle one 844.8; the left areas start at x = 8, the
// middle ones at 545.6 and the right ones at 1390.4.
UiArea AreaOf(UiRegion region, float width, float height) {
    // Three columns (the middle one wider) and three bands.
    const float side = std::max(width * 0.28f, 0.0f), middle = width - 2.0f * side;
    const float left = Margin, centreX = side + Margin, right = side + middle + Margin;
    const float sideW = side - 2.0f * Margin, middleW = middle - 2.0f * Margin;
    // The side columns split at 42% and 75% of the height. The middle column uses topCentre (30%)
    // for its upper split, so its areas do not line up with those beside them.
    const float top = height * 0.42f, bottom = height * 0.25f, band = height - top - bottom;
    const float h = height, topCentre = height * 0.3f;
    switch (region) {
    case UiRegion::TopLeft: return {left, Margin, sideW, top - 2.0f * Margin};
    case UiRegion::Left: return {left, top + Margin, sideW, band - 2.0f * Margin};
    case UiRegion::BottomLeft: return {left, h - bottom + Margin, sideW, bottom - 2.0f * Margin, true};
    case UiRegion::TopCentre: return {centreX, Margin, middleW, topCentre - 2.0f * Margin};
    case UiRegion::BottomCentre: return {centreX, h - bottom + Margin, middleW, bottom - 2.0f * Margin, true};
    case UiRegion::TopRight: return {right, Margin, sideW, top - 2.0f * Margin};
    case UiRegion::Right: return {right, top + Margin, sideW, band - 2.0f * Margin};
    case UiRegion::BottomRight: return {right, h - bottom + Margin, sideW, bottom - 2.0f * Margin, true};
    case UiRegion::Menu:
        // At a height of 1080 this runs from y = 332 to 802, between the top centre area (ending
        // at 316) and the bottom centre one (starting at 818).
        return {centreX, topCentre + Margin, middleW, h - bottom - topCentre - 2.0f * Margin, false, true};
    // Spans the full height of the middle column, through the rows of TopCentre, Menu and
    // BottomCentre.
    case UiRegion::Window: return {centreX, Margin, middleW, h - 2.0f * Margin, false, true};
    case UiRegion::Overlay: return {0.0f, 0.0f, width, height};
    }
    return {0.0f, 0.0f, width, height};
}

}  // namespace client
