#pragma once
// Dear ImGui drawing of the engine's widget model: every root canvas in sorting order; texts, images, buttons,
// input fields, sliders, toggles and dropdowns. Clicks and typing go back into the widgets (Button::Click,
// InputField::setText and submit, Slider::SlideTo, Toggle::Click, Dropdown::Choose), so the game sees what tests
// drive through UIQuery.
//
// An element whose RectTransform was placed (anchors, position or size changed from the defaults) is drawn at
// the rectangle it gives. Elements left at the defaults are flowed: stacked top to bottom inside their parent's
// box, in columns across the screen, each as tall as its contents. A button without a text child is labelled
// with its object's name ("NameConfirm" reads "Name Confirm").
#include <string>

namespace engine {
class GameObject;
class RectTransform;
}  // namespace engine

namespace client {

class UiPainter {
public:
    /// Draws the current world's interface into the ImGui frame in progress.
    void Paint();
    /// Widgets drawn in the last Paint.
    int widgetsDrawn() const { return m_widgets; }
    /// The widgets ignore the pointer (relative mouse look owns it).
    void setPointerBlocked(bool blocked) { m_pointerBlocked = blocked; }
    /// Object name to label: "NameConfirm" -> "Name Confirm", "RoomRow" -> "Room Row".
    static std::string Label(const std::string& objectName);

private:
    struct Box {
        float x = 0, y = 0, w = 0, h = 0;  // ImGui pixels: origin top left, y down
    };
    /// Draws the object and its children in `box`.
    void Draw(engine::GameObject& object, const Box& box);
    /// Flows the children of `object` inside `box`.
    void DrawChildren(engine::GameObject& object, const Box& box);
    /// Draws the widget on the object; true when the widget drew the children too (labels, captions).
    bool DrawWidget(engine::GameObject& object, const Box& box);
    /// Height of the object when flowed at `width` (0 when nothing of it shows).
    float Measure(engine::GameObject& object, float width) const;
    float WidgetHeight(engine::GameObject& object, float width) const;
    Box PlacedBox(const engine::RectTransform& rect) const;
    void DrawCrosshair(const Box& box);

    float m_screenWidth = 0.0f, m_screenHeight = 0.0f;
    float m_flowX = 0.0f, m_flowY = 0.0f;  // where the screen's flow goes on (root canvases share it)
    int m_widgets = 0;
    bool m_pointerBlocked = false;
};

}  // namespace client
