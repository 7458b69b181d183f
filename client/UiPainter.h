#pragma once
// Dear ImGui drawing of the engine's widget model: every root canvas in sorting order; texts, images, buttons,
// input fields, sliders, toggles and dropdowns. Clicks and typing go back into the widgets (Button::Click,
// InputField::setText and submit, Slider::SlideTo, Toggle::Click, Dropdown::Choose), so the game sees what tests
// drive through UIQuery.
//
// An element whose RectTransform was placed (anchors, position or size changed from the defaults) is drawn at
// the rectangle it gives. A top-level element left at the defaults goes into its region of the screen (see
// UiLayout), stacked with the others there; one taller than what is left of its region scrolls. Inside, elements
// left at the defaults are flowed: stacked top to bottom inside their parent's box, each as tall as its contents. A
// button without a text child is labelled with its object's name ("NameConfirm" reads "Name Confirm").
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "client/UiLayout.h"

struct ImDrawList;

namespace engine {
class GameObject;
class RectTransform;
}  // namespace engine

namespace client {

class UiPainter {
public:
    /// A top-level element as the last Paint laid it out (ImGui pixels: origin top left, y down).
    struct Placed {
        std::string name;
        float x = 0, y = 0, w = 0, h = 0;
        UiRegion region = UiRegion::Window;
        bool scrolls = false;  // taller than its room: drawn in a scrolling area
    };

    /// Draws the current world's interface into the ImGui frame in progress.
    void Paint();
    /// Widgets drawn in the last Paint.
    int widgetsDrawn() const { return m_widgets; }
    /// The top-level elements drawn in the last Paint, overlays and the crosshair included.
    const std::vector<Placed>& placed() const { return m_placed; }
    /// Canvases at this sorting order or above are modal: drawn over the others, which they dim, and the only
    /// ones the pointer reaches while shown.
    void setModalSortingOrder(int order) { m_modalSortingOrder = order; }
    /// The widgets ignore the pointer (relative mouse look owns it).
    void setPointerBlocked(bool blocked) { m_pointerBlocked = blocked; }
    /// Called when a person clicks a button, a toggle or a dropdown's option (the click's sound).
    void setOnClick(std::function<void()> onClick) { m_onClick = std::move(onClick); }
    /// Object name to label: "NameConfirm" -> "Name Confirm", "RoomRow" -> "Room Row".
    static std::string Label(const std::string& objectName);

private:
    struct Box {
        float x = 0, y = 0, w = 0, h = 0;  // ImGui pixels: origin top left, y down
    };
    /// Draws the object and its children in `box`.
    void Draw(engine::GameObject& object, const Box& box);
    /// Lays out and draws the top-level elements of a root canvas.
    void DrawScreen(engine::GameObject& canvas);
    /// Draws `object` with contents `content` px tall in a scrolling area of `box`.
    void DrawScrolling(engine::GameObject& object, const Box& box, float content);
    /// Flows the children of `object` inside `box`.
    void DrawChildren(engine::GameObject& object, const Box& box);
    /// Draws the widget on the object; true when the widget drew the children too (labels, captions).
    bool DrawWidget(engine::GameObject& object, const Box& box);
    /// Height of the object when flowed at `width` (0 when nothing of it shows).
    float Measure(engine::GameObject& object, float width) const;
    float WidgetHeight(engine::GameObject& object, float width) const;
    Box PlacedBox(const engine::RectTransform& rect) const;
    void DrawCrosshair(const Box& box);
    /// Where shapes and texts go: the window's list, or over everything while an overlay is drawn.
    ImDrawList* DrawList() const;

    float m_screenWidth = 0.0f, m_screenHeight = 0.0f;
    std::array<float, UiRegionCount> m_used{};  // px of each region taken this frame (root canvases share them)
    std::vector<Placed> m_placed;
    int m_widgets = 0;
    bool m_pointerBlocked = false;
    bool m_foreground = false;
    bool m_modal = false;  // drawing the modal canvases
    int m_modalSortingOrder = 1 << 30;
    std::function<void()> m_onClick;
};

}  // namespace client
