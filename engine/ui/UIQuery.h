#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class GameObject;
class World;

/// Finds and drives interface widgets by object name, for tests and the headless runner: read what a
/// menu shows, click its buttons and type into its fields as a user would (nothing happens to widgets
/// that are hidden or not interactable). Names: an object name ("JoinButton") or a path of names
/// ("RoomList/Row/JoinButton", starting at any object with the first name). The first match in
/// hierarchy order wins. Actions that fail log a warning naming the widget and return false.
class UIQuery {
public:
    /// Searches the current world's loaded scenes, or only below `root` when given.
    explicit UIQuery(GameObject* root = nullptr, bool includeInactive = false);

    GameObject* Find(std::string_view nameOrPath) const;
    bool Exists(std::string_view nameOrPath) const { return Find(nameOrPath) != nullptr; }
    /// The first T on the object or below it.
    template <class T>
    T* Get(std::string_view nameOrPath) const;

    /// The plain text of the first Text on the object or below it (a button's label), an input field's
    /// text, or a dropdown's shown option.
    std::optional<std::string> ReadText(std::string_view nameOrPath) const;
    /// Every Text's plain text below the object, in hierarchy order (active objects only).
    std::vector<std::string> ReadTexts(std::string_view nameOrPath) const;
    /// Active in the hierarchy and not made fully transparent by canvas groups or its graphic.
    bool IsVisible(std::string_view nameOrPath) const;
    /// The first widget on the object or below it is interactable now.
    bool IsInteractable(std::string_view nameOrPath) const;
    std::optional<bool> ReadToggle(std::string_view nameOrPath) const;
    std::optional<float> ReadSlider(std::string_view nameOrPath) const;
    std::optional<int> ReadDropdown(std::string_view nameOrPath) const;

    /// Clicks the button (or toggle) on the object or below it.
    bool Click(std::string_view nameOrPath) const;
    /// Clicks the toggle when its value differs from `on`.
    bool SetToggle(std::string_view nameOrPath, bool on) const;
    bool SetSlider(std::string_view nameOrPath, float value) const;
    bool ChooseOption(std::string_view nameOrPath, int index) const;
    bool ChooseOption(std::string_view nameOrPath, const std::string& optionText) const;
    /// Focuses the input field, types `characters` and, when asked, presses Return. False when the field
    /// could not be focused or edited.
    bool Type(std::string_view nameOrPath, std::string_view characters, bool submit = false) const;
    /// Focuses the input field, clears it with Backspace presses, types and optionally submits.
    bool Retype(std::string_view nameOrPath, std::string_view characters, bool submit = false) const;

    /// The interface tree below the root (or all loaded scenes) as indented lines: name, widgets, texts,
    /// states. For logs of headless runs and failed tests.
    std::string Dump() const;

private:
    template <class T>
    T* Widget(std::string_view nameOrPath, const char* what) const;

    bool m_scoped;  // a root was given (a destroyed root finds nothing)
    Ref<GameObject> m_root;
    bool m_includeInactive;
};

}  // namespace engine

#include "engine/scene/GameObject.h"

namespace engine {

template <class T>
T* UIQuery::Get(std::string_view nameOrPath) const {
    GameObject* object = Find(nameOrPath);
    return object ? object->GetComponentInChildren<T>(m_includeInactive) : nullptr;
}

}  // namespace engine
