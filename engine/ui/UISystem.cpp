/*
 * Runs the interface's per-frame work from two phases: BeginFrame advances the fades, Render lays
 * out the groups. Widgets enter the lists through Track and AddLayoutGroup, and the lists hold
 * Refs, so an entry whose object is gone reads as null and is skipped. A fade leaves its list once
 * AdvanceFade returns false.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"

namespace engine {

namespace {

// Keeps one entry per object, so a fade restarted while running still advances once a frame.
template <class T>
void TrackOnce(std::vector<Ref<T>>& list, T& item) {
    for (const Ref<T>& ref : list)
        if (ref.get() == &item) return;
    list.emplace_back(item);
}

// Advances each entry; keeps those still fading. Entries added by callbacks during the pass are kept too.
template <class T>
void AdvanceList(std::vector<Ref<T>>& list, float scaledDelta, float unscaledDelta) {
    // Moving the entries out first lets a callback call Track during the loop: it appends to the
    // emptied list and not to the vector being iterated.
    std::vector<Ref<T>> current;
    current.swap(list);
    std::vector<Ref<T>> keep;
    for (const Ref<T>& ref : current) {
        T* item = ref.get();
        if (item && item->AdvanceFade(scaledDelta, unscaledDelta)) keep.push_back(ref);
    }
    // An item that is still fading and was also tracked again during the pass would otherwise be
    // listed twice.
    for (const Ref<T>& ref : list)  // started by a completion callback during the pass
        if (std::none_of(keep.begin(), keep.end(), [&](const Ref<T>& k) { return k.get() == ref.get(); }))
            keep.push_back(ref);
    list.swap(keep);
}

int Depth(const Transform& t) {
    int depth = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++depth;
    return depth;
}

}  // namespace

void UISystem::OnPhase(FramePhase phase, float deltaTime) {
    if (phase == FramePhase::BeginFrame)
        AdvanceFades(deltaTime, m_world.time().unscaledDeltaTime);
    else if (phase == FramePhase::Render)
        ApplyLayouts();
}

void UISystem::Track(CanvasGroup& group) { TrackOnce(m_groups, group); }
void UISystem::Track(Graphic& graphic) { TrackOnce(m_graphics, graphic); }

void UISystem::AdvanceFades(float scaledDelta, float unscaledDelta) {
    AdvanceList(m_groups, scaledDelta, unscaledDelta);
    AdvanceList(m_graphics, scaledDelta, unscaledDelta);
}

InputField* UISystem::focusedInputField() const { return m_focused.get(); }
void UISystem::SetFocusedInputField(InputField* field) { m_focused = field; }

void UISystem::AddLayoutGroup(LayoutGroup& group) { TrackOnce(m_layouts, group); }

void UISystem::RemoveLayoutGroup(LayoutGroup& group) {
    // Entries whose group is already gone are swept out in the same pass.
    m_layouts.erase(std::remove_if(m_layouts.begin(), m_layouts.end(),
                                   [&](const Ref<LayoutGroup>& ref) { return !ref || ref.get() == &group; }),
                    m_layouts.end());
}

void UISystem::ApplyLayouts() {
    std::vector<std::pair<int, LayoutGroup*>> groups;
    for (const Ref<LayoutGroup>& ref : m_layouts)
        if (LayoutGroup* g = ref.get(); g && g->isActiveAndEnabled()) groups.emplace_back(Depth(g->transform()), g);
    // A root has depth 0 and its grandchild 2, so parents are laid out before the groups inside
    // them; groups of equal depth keep the order they were added in.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [depth, group] : groups) group->ApplyLayout();
}

}  // namespace engine
