/*
 * Draws the game's widget tree with ImGui, anew each frame, and feeds clicks and edits back into
 * the widgets. Paint resets the per-frame state and walks the sorted root canvases, ordinary ones
 * first and modal ones in a second window. DrawScreen gives each top-level child a box, from the
 * scene or from its region's stack, after Measure has found its height. Draw then recurses:
 * DrawWidget paints the object itself and DrawChildren flows what is below it. Measure and the
 * drawing methods must agree on widths, gaps and padding, or contents overrun their boxes.
 */
#include "client/UiPainter.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UI.h"

namespace client {

namespace {

constexpr float Padding = 6.0f;     // px inside a flowed container
constexpr float Gap = 4.0f;         // px between flowed elements
constexpr float RowHeight = 26.0f;  // px of a button, field or dropdown

ImU32 ToImColor(const engine::Color& c, float alpha) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a * alpha, 0.0f, 1.0f)));
}

bool Shown(const engine::GameObject& object) {
    // A fully transparent group counts as hidden, so it takes no room in a stack and receives no
    // clicks.
    return object.activeInHierarchy() && engine::CanvasGroup::EffectiveAlpha(object) > 0.0f;
}

// Left at the builder's defaults: the scene did not place it.
bool Unplaced(const engine::RectTransform& r) {
    const engine::Vector2 centre(0.5f, 0.5f);
    // All four values have to match exactly; a scene that really wants a 100 x 100 element in the
    // centre looks the same as one that set nothing.
    return r.anchorMin() == centre && r.anchorMax() == centre && r.anchoredPosition() == engine::Vector2(0.0f, 0.0f) &&
           r.sizeDelta() == engine::Vector2(100.0f, 100.0f);
}

// The crosshair sits where the scene put it even when left at the builder's defaults, and never scrolls.
constexpr std::string_view CrosshairName = "Crosshair";

bool PlacesItself(const engine::GameObject& object, const engine::RectTransform& r) {
    return !Unplaced(r) || object.name() == CrosshairName;
}

float FontPixels(const engine::Text& text) {
    const auto* rect = text.gameObject().GetComponent<engine::RectTransform>();
    // Scaled by the element's pixelScale so that text keeps pace with boxes placed by the scene; a
    // size below 1 is raised to 1.
    return static_cast<float>(std::max(text.fontSize(), 1)) * (rect ? rect->pixelScale() : 1.0f);
}

ImVec2 TextExtent(const engine::Text& text, float width) {
    // A wrap width of 0 turns wrapping off in ImGui. DrawWidget applies the same rule when it
    // draws, so the measured height fits the drawn lines.
    const float wrap = text.horizontalOverflow() == engine::HorizontalWrapMode::Wrap ? width : 0.0f;
    return ImGui::GetFont()->CalcTextSizeA(FontPixels(text), 1e6f, wrap, text.plainText().c_str());
}

// The first visible text on a child of the object (a button's label, a dropdown's caption).
const engine::Text* ChildText(engine::GameObject& object) {
    engine::Transform& t = object.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        const auto* text = t.GetChild(i)->gameObject().GetComponent<engine::Text>();
        if (text && text->isVisible() && !text->plainText().empty()) return text;
    }
    return nullptr;
}

// Looks only at which components exist, not whether they are enabled, so a disabled widget keeps
// its row in the layout although DrawWidget draws no control for it.
bool IsWidget(engine::GameObject& o) {
    return o.GetComponent<engine::Button>() || o.GetComponent<engine::InputField>() ||
           o.GetComponent<engine::Slider>() || o.GetComponent<engine::Toggle>() || o.GetComponent<engine::Dropdown>();
}

}  // namespace

// Makes a readable caption from an object name: "KillFeed" becomes "Kill Feed" and "Kick_Vote"
// becomes "Kick Vote". A run of capitals is not split, so "HUDPanel" stays whole.
std::string UiPainter::Label(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // The character tests are undefined for negative values, which a plain char holding a
        // UTF-8 byte can have.
        const auto c = static_cast<unsigned char>(name[i]);
        if (i > 0 && std::isupper(c) && std::islower(static_cast<unsigned char>(name[i - 1]))) out += ' ';
        out += name[i] == '_' ? ' ' : name[i];
    }
    return out;
}

// Has to run inside an ImGui frame, between NewFrame and Render.
void UiPainter::Paint() {
    m_widgets = 0;
    m_screenWidth = static_cast<float>(engine::Screen::width());
    m_screenHeight = static_cast<float>(engine::Screen::height());
    // Height already taken in each region; DrawScreen adds to it as it stacks, so leftovers from
    // the last frame would push everything along.
    m_used.fill(0.0f);
    m_placed.clear();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    // Both styles stay pushed until the end of Paint, so the modal window also reaches the
    // screen's edges without padding or border.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_NoMove | (m_pointerBlocked ? ImGuiWindowFlags_NoInputs : 0);
    const std::vector<engine::Canvas*> canvases = engine::SortedRootCanvases();
    ImGui::Begin("##interface", nullptr, flags);
    bool modal = false;
    for (engine::Canvas* canvas : canvases) {
        if (!Shown(canvas->gameObject())) continue;
        // Modal canvases are only noted here and drawn after End, since their window has to lie
        // over this one.
        if (canvas->sortingOrder() >= m_modalSortingOrder)
            modal = true;
        else
            DrawScreen(canvas->gameObject());
    }
    ImGui::End();
    // The modal canvases in a window of their own over the rest: it dims what lies under it and takes the pointer
    // and the keyboard (whatever the game does with the cursor), and lays out its regions afresh.
    if (modal) {
        // The modal window stacks from empty regions again, while m_placed keeps growing and ends
        // up listing the elements of both windows.
        m_used.fill(0.0f);
        m_modal = true;
        ImGui::SetNextWindowPos(viewport->Pos);
        ImGui::SetNextWindowSize(viewport->Size);
        ImGui::SetNextWindowBgAlpha(0.55f);
        // Repeated each frame the modal is up, so the keyboard cannot stay with a field in the
        // window below.
        ImGui::SetNextWindowFocus();
        ImGui::Begin("##modal", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
        // Shown is asked again because a click handled in the first window may have hidden a
        // canvas since.
        for (engine::Canvas* canvas : canvases)
            if (Shown(canvas->gameObject()) && canvas->sortingOrder() >= m_modalSortingOrder)
                DrawScreen(canvas->gameObject());
        ImGui::End();
        m_modal = false;
    }
    ImGui::PopStyleVar(2);
}

UiPainter::Box UiPainter::PlacedBox(const engine::RectTransform& rect) const {
    const engine::UIRect r = rect.GetWorldRect();
    // World rectangles count y upwards from the bottom, ImGui downwards from the top: on a 1080 px
    // screen a box at y = 100 with height 50 starts at 1080 - 150 = 930.
    return {r.x, m_screenHeight - (r.y + r.height), r.width, r.height};
}

ImDrawList* UiPainter::DrawList() const {
    // Only images, text, backdrops and the crosshair follow this choice; ImGui's own controls go
    // into the current window in either case.
    return m_foreground ? ImGui::GetForegroundDrawList() : ImGui::GetWindowDrawList();
}

// Handles the direct children of a canvas in hierarchy order, which is also the stacking order. A
// child without a RectTransform is skipped along with everything below it.
void UiPainter::DrawScreen(engine::GameObject& canvas) {
    engine::Transform& t = canvas.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        engine::GameObject& child = t.GetChild(i)->gameObject();
        if (!Shown(child)) continue;
        const auto* rect = child.GetComponent<engine::RectTransform>();
        if (!rect) continue;
        if (PlacesItself(child, *rect)) {
            const Box box = PlacedBox(*rect);
            const float content = Measure(child, box.w);
            // The half pixel of tolerance keeps rounding from adding a scrollbar: content of 100.4
            // px in a 100 px box is drawn plainly.
            if (content > box.h + 0.5f && child.name() != CrosshairName)
                DrawScrolling(child, box, content);
            else
                Draw(child, box);
            // Recorded as Overlay because it belongs to no stack and uses up no region's room.
            m_placed.push_back({child.name(), box.x, box.y, box.w, box.h, UiRegion::Overlay, content > box.h + 0.5f});
            continue;
        }
        const UiRegion region = RegionOf(child.name());
        const UiArea area = AreaOf(region, m_screenWidth, m_screenHeight);
        if (region == UiRegion::Overlay) {
            // Over the whole screen (and over the scrolling areas) without a window of its own; what it says (a
            // loading text) in the middle.
            m_foreground = true;
            // A picture fills the screen; anything else has its children laid out in a half-width
            // column, centred by their measured height.
            if (child.GetComponent<engine::Image>()) {
                Draw(child, {area.x, area.y, area.w, area.h});
            } else {
                const float w = area.w * 0.5f, content = Measure(child, w);
                if (content > 0.0f) DrawChildren(child, {area.w * 0.25f, (area.h - content) * 0.5f, w, content});
            }
            m_foreground = false;
            m_placed.push_back({child.name(), area.x, area.y, area.w, area.h, region, false});
            continue;
        }
        const float content = Measure(child, area.w);
        float& used = m_used[static_cast<size_t>(region)];
        // What earlier elements left over. An element taller than this is cut to it and scrolls;
        // under one row (26 px) it is dropped for this frame.
        const float room = area.h - used;
        if (content <= 0.0f || room < RowHeight) continue;  // nothing to show, or no room left in the region
        const float height = std::min(content, room);
        // A lone element of a centred region sits in its middle; the next ones stack below it.
        const float lead = area.centred && used == 0.0f ? (room - height) * 0.5f : 0.0f;
        // Bottom regions grow upwards: in an area from 818 to 1072, a 50 px element starts at 1022
        // and a following 30 px one at 988, leaving the gap between them.
        const float y = area.fromBottom ? area.y + area.h - used - height : area.y + used + lead;
        const Box box{area.x, y, area.w, height};
        const bool scrolls = content > height + 0.5f;
        if (scrolls)
            DrawScrolling(child, box, content);
        else
            Draw(child, box);
        used += lead + height + Gap;
        m_placed.push_back({child.name(), box.x, box.y, box.w, box.h, region, scrolls});
    }
}

void UiPainter::DrawScrolling(engine::GameObject& object, const Box& box, float content) {
    // The child window's name is the same for each object, so the object's address has to tell
    // their scroll positions apart.
    ImGui::PushID(&object);
    ImGui::SetCursorScreenPos(ImVec2(box.x, box.y));
    ImGui::BeginChild("##scroll", ImVec2(box.w, box.h), false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings);
    const float scrolled = ImGui::GetScrollY();
    // The contents are placed in absolute screen pixels, so the scroll offset must be taken off by
    // hand; the width leaves room for the scrollbar.
    Draw(object, {box.x, box.y - scrolled, box.w - ImGui::GetStyle().ScrollbarSize, content});
    // The contents' extent, so that the area scrolls over all of it.
    ImGui::SetCursorScreenPos(ImVec2(box.x, box.y - scrolled));
    // Draw-list shapes do not count towards a window's content size, so without this item ImGui
    // would not know how far to scroll.
    ImGui::Dummy(ImVec2(1.0f, content));
    ImGui::EndChild();
    ImGui::PopID();
}

// Stacks unplaced children downwards with the same inner width and gaps that Measure counts. A
// child placed by the scene is drawn at its own spot and does not move the next one down.
void UiPainter::DrawChildren(engine::GameObject& object, const Box& box) {
    engine::Transform& t = object.transform();
    const float width = box.w - 2.0f * Padding;
    const float x = box.x + Padding;
    float y = box.y + Padding;
    for (int i = 0; i < t.childCount(); ++i) {
        engine::GameObject& child = t.GetChild(i)->gameObject();
        if (!Shown(child)) continue;
        const auto* rect = child.GetComponent<engine::RectTransform>();
        if (!rect) continue;
        if (PlacesItself(child, *rect)) {
            Draw(child, PlacedBox(*rect));
            continue;
        }
        const float height = Measure(child, width);
        // An unplaced picture without text, control or measurable children has no height, so it is
        // not drawn in the flow.
        if (height <= 0.0f) continue;
        Draw(child, {x, y, width, height});
        y += height + Gap;
    }
}

void UiPainter::Draw(engine::GameObject& object, const Box& box) {
    // Captions and object names can repeat, and ImGui tells controls apart by ID; the address
    // keeps two equal buttons from sharing a press.
    ImGui::PushID(&object);
    const bool ownsChildren = DrawWidget(object, box);
    ImGui::PopID();
    if (ownsChildren) return;
    // A flowed container's children come below the widget's own row.
    const float own = IsWidget(object) || object.GetComponent<engine::Text>() ? WidgetHeight(object, box.w) : 0.0f;
    DrawChildren(object, {box.x, box.y + own, box.w, box.h - own});
}

// The object's own row without its children: 22 px for a slider, 26 for the other controls, the
// wrapped text plus 2 px for a visible text, and 0 for plain containers. A control's row height
// wins over any text on the same object.
float UiPainter::WidgetHeight(engine::GameObject& object, float width) const {
    if (IsWidget(object)) return object.GetComponent<engine::Slider>() ? RowHeight - 4.0f : RowHeight;
    if (const auto* text = object.GetComponent<engine::Text>(); text && text->isVisible() && !text->plainText().empty())
        return TextExtent(*text, width).y + 2.0f;
    return 0.0f;
}

// Adds the object's own row to the heights of its unplaced children, recursively. Two 26 px rows
// in a plain container give 2 * (26 + 4) + 6 = 66. An empty container gives 0, which callers take
// as nothing to draw.
float UiPainter::Measure(engine::GameObject& object, float width) const {
    float height = WidgetHeight(object, width);
    if (object.GetComponent<engine::Button>() || object.GetComponent<engine::InputField>() ||
        object.GetComponent<engine::Dropdown>())
        return height;  // their children are their label or caption
    engine::Transform& t = object.transform();
    float children = 0.0f;
    for (int i = 0; i < t.childCount(); ++i) {
        engine::GameObject& child = t.GetChild(i)->gameObject();
        const auto* rect = child.GetComponent<engine::RectTransform>();
        if (!Shown(child) || !rect || !Unplaced(*rect)) continue;
        // Each level of nesting loses 12 px of width, as in DrawChildren; measuring wrapped text
        // at another width would give a different number of lines.
        const float h = Measure(child, width - 2.0f * Padding);
        if (h > 0.0f) children += h + Gap;
    }
    if (children > 0.0f) height += children + Padding;
    return height;
}

// Paints from back to front (image or backdrop, crosshair, text, control), since a draw list shows
// later calls on top. Returns true when the object's children are already used up, as with a
// button's label, so that Draw does not flow them again. If an object has several enabled
// controls, the first one tested below is the only one drawn.
bool UiPainter::DrawWidget(engine::GameObject& object, const Box& box) {
    ImDrawList* draw = DrawList();
    const ImVec2 min(box.x, box.y), max(box.x + box.w, box.y + box.h);
    const ImVec2 row(std::max(box.w, 1.0f), RowHeight);
    const bool interactable = engine::CanvasGroup::EffectiveInteractable(object);
    const float ownHeight = WidgetHeight(object, box.w);
    if (auto* image = object.GetComponent<engine::Image>(); image && image->isVisible()) {
        ImVec2 end = max;
        // Fills from the left: a bar 200 px wide with fillAmount 0.25 is drawn 50 px wide.
        if (image->type() == engine::ImageType::Filled) end.x = min.x + (max.x - min.x) * image->fillAmount();
        draw->AddRectFilled(min, end, ToImColor(image->color(), image->effectiveAlpha()));
    } else if (!IsWidget(object) && !object.GetComponent<engine::Text>() && object.name() != CrosshairName &&
               object.transform().parent() &&
               object.transform().parent()->gameObject().GetComponent<engine::Canvas>() && box.h > 0.0f) {
        // A window of the screen; a modal one hides what lies under it.
        draw->AddRectFilled(min, max, IM_COL32(10, 14, 22, m_modal ? 240 : 150), 4.0f);
    }
    if (object.name() == CrosshairName) DrawCrosshair(box);
    if (auto* text = object.GetComponent<engine::Text>(); text && text->isVisible() && !text->plainText().empty()) {
        const ImVec2 extent = TextExtent(*text, box.w);
        // In a container that also has text, the text is aligned within its own row, not the whole
        // box, which keeps it clear of the children below.
        const float height = IsWidget(object) ? box.h : std::min(box.h, ownHeight);
        // The alignment value is read as a 3 x 3 grid in row order: the remainder picks left,
        // centre or right, the quotient top, middle or bottom. Value 5 gives column 2 and row 1,
        // so all the spare width and half the spare height go before the text.
        const int anchor = static_cast<int>(text->alignment());
        const ImVec2 at(box.x + (box.w - extent.x) * 0.5f * static_cast<float>(anchor % 3),
                        box.y + (height - extent.y) * 0.5f * static_cast<float>(anchor / 3));
        const float wrap = text->horizontalOverflow() == engine::HorizontalWrapMode::Wrap ? box.w : 0.0f;
        draw->AddText(ImGui::GetFont(), FontPixels(*text), at, ToImColor(text->color(), text->effectiveAlpha()),
                      text->plainText().c_str(), nullptr, wrap);
    }

    ImGui::SetCursorScreenPos(min);
    const auto labelOf = [&](engine::GameObject& o) {
        const engine::Text* child = ChildText(o);
        return child ? child->plainText() : Label(o.name());
    };
    if (auto* button = object.GetComponent<engine::Button>(); button && button->isActiveAndEnabled()) {
        ++m_widgets;
        ImGui::BeginDisabled(!button->IsInteractable() || !interactable);
        // The "##button" suffix is not shown but keeps the ID from being empty when the caption
        // is. m_onClick runs only if the widget's own Click accepts the press.
        if (ImGui::Button((labelOf(object) + "##button").c_str(), row) && button->Click() && m_onClick) m_onClick();
        ImGui::EndDisabled();
        return true;
    }
    if (auto* field = object.GetComponent<engine::InputField>(); field && field->isActiveAndEnabled()) {
        ++m_widgets;
        std::string value = field->text();
        // With this flag the call returns true only on Enter, so ordinary typing is found by
        // comparing the strings afterwards.
        ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue;
        if (field->contentType() == engine::ContentType::Password || field->inputType() == engine::InputType::Password)
            flags |= ImGuiInputTextFlags_Password;
        if (field->readOnly() || !field->IsInteractable() || !interactable) flags |= ImGuiInputTextFlags_ReadOnly;
        ImGui::PushItemWidth(row.x * 0.62f);
        const std::string hint = field->placeholder().empty() ? Label(object.name()) : field->placeholder();
        const bool submitted = ImGui::InputTextWithHint(("##" + object.name()).c_str(), hint.c_str(), &value, flags);
        ImGui::PopItemWidth();
        ImGui::SameLine();
        ImGui::TextUnformatted(Label(object.name()).c_str());
        // Stored before Enter is handled, so the field already holds the typed text when it
        // processes the key, and called only on a change, not on each frame.
        if (value != field->text()) field->setText(value);
        if (submitted) {
            field->ActivateInputField();
            field->ProcessKey(engine::KeyCode::Return);
        }
        return true;
    }
    if (auto* slider = object.GetComponent<engine::Slider>(); slider && slider->isActiveAndEnabled()) {
        ++m_widgets;
        float value = slider->value();
        ImGui::PushItemWidth(row.x * 0.62f);
        const bool changed = ImGui::SliderFloat(Label(object.name()).c_str(), &value, slider->minValue(),
                                                slider->maxValue(), slider->wholeNumbers() ? "%.0f" : "%.2f");
        ImGui::PopItemWidth();
        // The slider edits a local copy; when the group is not interactable the change is dropped
        // and the next frame shows the old value again.
        if (changed && interactable) slider->SlideTo(value);
        return false;
    }
    if (auto* toggle = object.GetComponent<engine::Toggle>(); toggle && toggle->isActiveAndEnabled()) {
        ++m_widgets;
        // Only for display: Click decides whether the state changes, and the next frame reads it
        // back.
        bool on = toggle->isOn();
        if (ImGui::Checkbox(labelOf(object).c_str(), &on) && interactable && toggle->Click() && m_onClick) m_onClick();
        // A child text has served as the caption and must not be drawn twice; without one the
        // children still flow below.
        return ChildText(object) != nullptr;
    }
    if (auto* dropdown = object.GetComponent<engine::Dropdown>(); dropdown && dropdown->isActiveAndEnabled()) {
        ++m_widgets;
        ImGui::PushItemWidth(row.x * 0.62f);
        // EndCombo may be called only when BeginCombo returned true, that is, while the list is
        // open.
        if (ImGui::BeginCombo(Label(object.name()).c_str(), dropdown->shownText().c_str())) {
            const auto& options = dropdown->options();
            for (int i = 0; i < static_cast<int>(options.size()); ++i)
                if (ImGui::Selectable(options[static_cast<size_t>(i)].text.c_str(), i == dropdown->value()) &&
                    interactable) {
                    dropdown->Choose(i);
                    if (m_onClick) m_onClick();
                }
            ImGui::EndCombo();
        }
        ImGui::PopItemWidth();
        return true;
    }
    return false;
}

// The HUD's crosshair element holds no graphic: the client draws the cross at its centre.
void UiPainter::DrawCrosshair(const Box& box) {
    // Measured from the centre, so the box's size has no effect on the cross. With the centre at x
    // = 960 the left arm covers 946 to 956 and the right one 964 to 974, each 2 px thick.
    const ImVec2 c(box.x + box.w * 0.5f, box.y + box.h * 0.5f);
    const float gap = 4.0f, arm = 10.0f, half = 1.0f;
    ImDrawList* draw = DrawList();
    const ImU32 color = IM_COL32(255, 255, 255, 240);
    draw->AddRectFilled(ImVec2(c.x - gap - arm, c.y - half), ImVec2(c.x - gap, c.y + half), color);
    draw->AddRectFilled(ImVec2(c.x + gap, c.y - half), ImVec2(c.x + gap + arm, c.y + half), color);
    draw->AddRectFilled(ImVec2(c.x - half, c.y - gap - arm), ImVec2(c.x + half, c.y - gap), color);
    draw->AddRectFilled(ImVec2(c.x - half, c.y + gap), ImVec2(c.x + half, c.y + gap + arm), color);
    draw->AddRectFilled(ImVec2(c.x - half, c.y - half), ImVec2(c.x + half, c.y + half), color);  // the centre dot
}

}  // namespace client
