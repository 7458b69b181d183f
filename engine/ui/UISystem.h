#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/World.h"

namespace engine {

class CanvasGroup;
class Graphic;
class InputField;
class LayoutGroup;

/// The interface's per-world service: advances running fades at the start of each frame, keeps the
/// focused input field, and lays out the layout groups before drawing.
class UISystem final : public WorldSystem {
public:
    explicit UISystem(World& world) : m_world(world) {}
    /// Early in a phase: layouts are in place before a renderer draws.
    int order() const override { return -100; }
    void OnPhase(FramePhase phase, float deltaTime) override;

    /// Starts advancing a fade (the widgets call this when a fade begins).
    void Track(CanvasGroup& group);
    void Track(Graphic& graphic);
    size_t runningFades() const { return m_groups.size() + m_graphics.size(); }

    InputField* focusedInputField() const;
    void SetFocusedInputField(InputField* field);

    void AddLayoutGroup(LayoutGroup& group);
    void RemoveLayoutGroup(LayoutGroup& group);
    /// Lays out every enabled layout group, outer groups first.
    void ApplyLayouts();

private:
    void AdvanceFades(float scaledDelta, float unscaledDelta);

    World& m_world;
    std::vector<Ref<CanvasGroup>> m_groups;
    std::vector<Ref<Graphic>> m_graphics;
    Ref<InputField> m_focused;
    std::vector<Ref<LayoutGroup>> m_layouts;
};

}  // namespace engine
