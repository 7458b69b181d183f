/*
 * Runs opacity fades and combines group settings along the parent chain. FadeTo registers the
 * group with the UISystem, whose per-frame AdvanceFade calls move alpha until the fade arrives and
 * onFadeComplete fires. The static queries share one upward walk and store nothing, so they
 * reflect the current hierarchy and settings.
 */
#include "engine/ui/CanvasGroup.h"

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UISystem.h"

namespace engine {

namespace {

// Visits the enabled groups from `object` up to the root, stopping after one that ignores its parents.
template <class F>
void ForEachGroupUp(const GameObject& object, F&& visit) {
    for (const GameObject* o = &object; o; o = o->ParentObject()) {
        bool stop = false;
        for (const CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            visit(*g);
            stop = stop || g->ignoreParentGroups();
        }
        // Tested only after the inner loop, so every enabled group on the same object still
        // counts, even beside one that ignores its parents.
        if (stop) return;
    }
}

}  // namespace

void CanvasGroup::setAlpha(float value) {
    if (!std::isfinite(value)) {
        Debug::LogWarningFormat("CanvasGroup '{}': alpha {} refused", name(), value);
        return;
    }
    // Otherwise the next AdvanceFade would overwrite the new alpha. A refused value returns
    // earlier and leaves the fade running.
    m_fade.active = false;
    m_alpha = Mathf::Clamp01(value);
}

void CanvasGroup::FadeTo(float target, float seconds, bool ignoreTimeScale) {
    if (!std::isfinite(target) || !std::isfinite(seconds)) {
        Debug::LogWarningFormat("CanvasGroup '{}': fade to {} over {} s refused", name(), target, seconds);
        return;
    }
    target = Mathf::Clamp01(target);
    if (seconds <= 0.0f) {
        m_fade.active = false;
        // Stored so that fadeTarget is right for an instant change too; alpha is also set before
        // the listeners run.
        m_fade.to = target;
        m_alpha = target;
        onFadeComplete.Invoke();
        return;
    }
    // Starts from the alpha shown now, so replacing a fade causes no jump: from 0.4 to 1 over 2 s
    // gives 0.55 after 0.5 s.
    m_fade.Start(m_alpha, target, seconds, ignoreTimeScale);
    world().System<UISystem>().Track(*this);
}

bool CanvasGroup::AdvanceFade(float scaledDelta, float unscaledDelta) {
    if (!m_fade.active) return false;
    m_alpha = Mathf::Clamp01(m_fade.Advance(scaledDelta, unscaledDelta));
    if (m_fade.active) return true;
    onFadeComplete.Invoke();
    return m_fade.active;  // a listener may have started the next fade
}

float CanvasGroup::EffectiveAlpha(const GameObject& object) {
    float alpha = 1.0f;
    ForEachGroupUp(object, [&](const CanvasGroup& g) { alpha *= g.alpha(); });
    return alpha;
}

bool CanvasGroup::EffectiveInteractable(const GameObject& object) {
    bool value = true;
    ForEachGroupUp(object, [&](const CanvasGroup& g) { value = value && g.interactable(); });
    return value;
}

bool CanvasGroup::EffectiveBlocksRaycasts(const GameObject& object) {
    bool value = true;
    ForEachGroupUp(object, [&](const CanvasGroup& g) { value = value && g.blocksRaycasts(); });
    return value;
}

}  // namespace engine
