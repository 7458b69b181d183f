/*
 * Looks up interface objects by name or path, reads what they show and operates them as a user
 * would. Find resolves the path inside the given root or across the current world. The operating
 * methods then use the widget's own user entry points, such as Click or SlideTo, so a toggle or
 * slider that is not interactable refuses. A missing target gives an empty or false result, and
 * the operating methods also log a warning. Dump works apart from Find and writes the objects as
 * indented text.
 */
#include "engine/ui/UIQuery.h"

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace engine {

namespace {

// Empty parts are dropped, so "/Menu//Play/" gives "Menu" and "Play". The views point into the
// path, which must outlive them.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        // With no slash left, slash is npos and substr takes the whole rest.
        const std::string_view part = path.substr(0, slash);
        if (!part.empty()) parts.push_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

bool Usable(const GameObject& o, bool includeInactive) {
    return !o.isDestroying() && (includeInactive || o.activeInHierarchy());
}

}  // namespace

// m_scoped records that a root was given, so a query whose root has since gone finds nothing
// instead of searching the whole world.
UIQuery::UIQuery(GameObject* root, bool includeInactive)
        : m_scoped(root != nullptr), m_root(root), m_includeInactive(includeInactive) {}

GameObject* UIQuery::Find(std::string_view nameOrPath) const {
    const std::vector<std::string_view> parts = SplitPath(nameOrPath);
    if (parts.empty()) return nullptr;
    GameObject* found = nullptr;
    // Tries one object as the first part of the path and looks for the other parts as direct
    // children, level by level. True asks for the next candidate, false ends the search. For
    // "Menu/Play", a "Menu" without a usable "Play" child is passed over and a later "Menu" can
    // still match.
    auto tryStart = [&](GameObject& start) {
        if (start.name() != parts[0] || !Usable(start, m_includeInactive)) return true;
        GameObject* at = &start;
        for (size_t i = 1; i < parts.size() && at; ++i) {
            // The first usable child of that name is taken, with no return to a later sibling: if
            // it lacks the next part, this start fails.
            GameObject* next = nullptr;
            const Transform& t = at->transform();
            for (int c = 0; c < t.childCount() && !next; ++c) {
                GameObject& child = t.GetChild(c)->gameObject();
                if (child.name() == parts[i] && Usable(child, m_includeInactive)) next = &child;
            }
            at = next;
        }
        found = at;
        return found == nullptr;
    };
    if (m_scoped) {
        if (GameObject* root = m_root.get())
            root->VisitTree(true, [&](const GameObject& o) { return tryStart(const_cast<GameObject&>(o)); });
    } else {
        World::current().ForEachObject(tryStart);
    }
    return found;
}

template <class T>
T* UIQuery::Widget(std::string_view nameOrPath, const char* what) const {
    GameObject* object = Find(nameOrPath);
    T* widget = object ? object->GetComponentInChildren<T>(m_includeInactive) : nullptr;
    if (!widget) Debug::LogWarningFormat("UIQuery: no {} at '{}'", what, nameOrPath);
    return widget;
}

std::optional<std::string> UIQuery::ReadText(std::string_view nameOrPath) const {
    GameObject* object = Find(nameOrPath);
    if (!object) return std::nullopt;
    // An input field or dropdown on the object itself comes before any Text found among its
    // children, so the result is the widget's own text rather than that of a nested label.
    if (auto* field = object->GetComponent<InputField>()) return field->text();
    if (auto* dropdown = object->GetComponent<Dropdown>()) return dropdown->shownText();
    if (auto* text = object->GetComponentInChildren<Text>(m_includeInactive)) return text->plainText();
    return std::nullopt;
}

std::vector<std::string> UIQuery::ReadTexts(std::string_view nameOrPath) const {
    std::vector<std::string> out;
    if (GameObject* object = Find(nameOrPath))
        for (Text* text : object->GetComponentsInChildren<Text>(m_includeInactive)) out.push_back(text->plainText());
    return out;
}

bool UIQuery::IsVisible(std::string_view nameOrPath) const {
    GameObject* object = Find(nameOrPath);
    // An inactive object counts as not visible even when the query includes inactive ones.
    if (!object || !object->activeInHierarchy()) return false;
    if (auto* graphic = object->GetComponent<Graphic>()) return graphic->isVisible();
    return CanvasGroup::EffectiveAlpha(*object) > 0.0f;
}

bool UIQuery::IsInteractable(std::string_view nameOrPath) const {
    GameObject* object = Find(nameOrPath);
    auto* widget = object ? object->GetComponentInChildren<Selectable>(m_includeInactive) : nullptr;
    return widget && widget->IsInteractable();
}

std::optional<bool> UIQuery::ReadToggle(std::string_view nameOrPath) const {
    if (auto* t = Get<Toggle>(nameOrPath)) return t->isOn();
    return std::nullopt;
}

std::optional<float> UIQuery::ReadSlider(std::string_view nameOrPath) const {
    if (auto* s = Get<Slider>(nameOrPath)) return s->value();
    return std::nullopt;
}

std::optional<int> UIQuery::ReadDropdown(std::string_view nameOrPath) const {
    if (auto* d = Get<Dropdown>(nameOrPath)) return d->value();
    return std::nullopt;
}

bool UIQuery::Click(std::string_view nameOrPath) const {
    GameObject* object = Find(nameOrPath);
    bool clicked = false;
    if (!object) {
        Debug::LogWarningFormat("UIQuery: nothing named '{}' to click", nameOrPath);
        return false;
    }
    // A button found anywhere in this search wins over a toggle, even over a toggle on the object
    // itself.
    if (auto* button = object->GetComponentInChildren<Button>(m_includeInactive))
        clicked = button->Click();
    else if (auto* toggle = object->GetComponentInChildren<Toggle>(m_includeInactive))
        clicked = toggle->Click();
    else {
        Debug::LogWarningFormat("UIQuery: '{}' has no button or toggle", nameOrPath);
        return false;
    }
    if (!clicked) Debug::LogWarningFormat("UIQuery: '{}' is not interactable", nameOrPath);
    return clicked;
}

bool UIQuery::SetToggle(std::string_view nameOrPath, bool on) const {
    auto* toggle = Widget<Toggle>(nameOrPath, "toggle");
    if (!toggle) return false;
    // Being in the wanted state already counts as success, even for a toggle that is not
    // interactable.
    if (toggle->isOn() == on) return true;
    // Click returns true even when the toggle's group refuses to turn off its last one, so the
    // state is checked again: asking for off then gives false.
    return toggle->Click() && toggle->isOn() == on;
}

bool UIQuery::SetSlider(std::string_view nameOrPath, float value) const {
    auto* slider = Widget<Slider>(nameOrPath, "slider");
    // True means the slider took the drag; the value may have been constrained, so 5 on a range of
    // 0 to 1 stores 1.
    return slider && slider->SlideTo(value);
}

bool UIQuery::ChooseOption(std::string_view nameOrPath, int index) const {
    auto* dropdown = Widget<Dropdown>(nameOrPath, "dropdown");
    if (!dropdown) return false;
    if (index < 0 || index >= static_cast<int>(dropdown->options().size())) {
        Debug::LogWarningFormat("UIQuery: dropdown '{}' has no option {}", nameOrPath, index);
        return false;
    }
    return dropdown->Choose(index);
}

bool UIQuery::ChooseOption(std::string_view nameOrPath, const std::string& optionText) const {
    auto* dropdown = Widget<Dropdown>(nameOrPath, "dropdown");
    if (!dropdown) return false;
    const int index = dropdown->FindOption(optionText);
    if (index < 0) {
        Debug::LogWarningFormat("UIQuery: dropdown '{}' has no option '{}'", nameOrPath, optionText);
        return false;
    }
    return dropdown->Choose(index);
}

bool UIQuery::Type(std::string_view nameOrPath, std::string_view characters, bool submit) const {
    auto* field = Widget<InputField>(nameOrPath, "input field");
    if (!field) return false;
    // Activation is attempted even for a read-only field, because the left operand is evaluated
    // first.
    if (!field->ActivateInputField() || field->readOnly()) {
        Debug::LogWarningFormat("UIQuery: input field '{}' cannot be edited", nameOrPath);
        return false;
    }
    field->AppendText(characters);
    // Return goes in last, so that submitting comes after the new characters have been appended.
    if (submit) field->ProcessKey(KeyCode::Return);
    return true;
}

bool UIQuery::Retype(std::string_view nameOrPath, std::string_view characters, bool submit) const {
    auto* field = Widget<InputField>(nameOrPath, "input field");
    if (!field) return false;
    if (!field->ActivateInputField() || field->readOnly()) {
        Debug::LogWarningFormat("UIQuery: input field '{}' cannot be edited", nameOrPath);
        return false;
    }
    // A false result from ProcessKey ends the loop; without that test, text that Backspace does
    // not remove would keep it running forever.
    while (!field->text().empty() && field->ProcessKey(KeyCode::Backspace)) {}
    // Type looks the path up and activates the field again before the new characters go in.
    return Type(nameOrPath, characters, submit);
}

std::string UIQuery::Dump() const {
    std::string out;
    auto dumpObject = [&](const GameObject& o) {
        int depth = 0;
        // Depth counts every ancestor up to the scene root, so a scoped dump keeps its full
        // indentation: an object with two ancestors starts with four spaces.
        for (const Transform* p = o.transform().parent(); p; p = p->parent()) ++depth;
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + o.name();
        if (!o.activeInHierarchy()) out += " (inactive)";
        if (auto* g = o.GetComponent<CanvasGroup>()) out += fmt::format(" [group alpha={:.2f}]", g->alpha());
        if (auto* t = o.GetComponent<Text>()) out += fmt::format(" [text \"{}\"]", t->plainText());
        if (auto* b = o.GetComponent<Button>()) out += b->IsInteractable() ? " [button]" : " [button, disabled]";
        if (auto* t = o.GetComponent<Toggle>()) out += fmt::format(" [toggle {}]", t->isOn() ? "on" : "off");
        if (auto* s = o.GetComponent<Slider>()) out += fmt::format(" [slider {}]", s->value());
        if (auto* d = o.GetComponent<Dropdown>())
            out += fmt::format(" [dropdown {} \"{}\"]", d->value(), d->shownText());
        if (auto* f = o.GetComponent<InputField>())
            out += fmt::format(" [input \"{}\"{}]", f->displayText(), f->isFocused() ? ", focused" : "");
        out += '\n';
        return true;
    };
    if (m_scoped) {
        if (GameObject* root = m_root.get()) root->VisitTree(m_includeInactive, dumpObject);
    } else {
        World::current().ForEachObject([&](GameObject& o) {
            // The filter that VisitTree takes as an argument is applied by hand here.
            if (m_includeInactive || o.activeInHierarchy()) dumpObject(o);
            return true;
        });
    }
    return out;
}

}  // namespace engine
