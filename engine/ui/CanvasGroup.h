#pragma once
#include "engine/scene/Behaviour.h"
#include "engine/ui/AlphaFade.h"
#include "engine/ui/Event.h"

namespace engine {

class GameObject;

/// Opacity and input switches for a whole subtree. Effective values combine every enabled group from an
/// element up to the root (alphas multiply, switches AND), stopping after a group that ignores its parents.
class CanvasGroup final : public Behaviour {
public:
    /// 0..1. Setting it stops a running fade.
    float alpha() const { return m_alpha; }
    void setAlpha(float value);
    bool interactable() const { return m_interactable; }
    void setInteractable(bool value) { m_interactable = value; }
    bool blocksRaycasts() const { return m_blocksRaycasts; }
    void setBlocksRaycasts(bool value) { m_blocksRaycasts = value; }
    bool ignoreParentGroups() const { return m_ignoreParentGroups; }
    void setIgnoreParentGroups(bool value) { m_ignoreParentGroups = value; }

    /// Changes alpha linearly to `target` (clamped to 0..1) over `seconds` of game time (or real time), one
    /// step per frame; a newer fade replaces a running one. Zero or negative seconds set it at once.
    void FadeTo(float target, float seconds, bool ignoreTimeScale = false);
    bool isFading() const { return m_fade.active; }
    /// The target of the running (or last) fade.
    float fadeTarget() const { return m_fade.to; }
    void StopFade() { m_fade.active = false; }
    /// Fires when a fade arrives at its target.
    Event<> onFadeComplete;

    /// Product of the enabled groups' alphas from `object` up (1 without groups).
    static float EffectiveAlpha(const GameObject& object);
    /// False when an enabled group from `object` up is not interactable.
    static bool EffectiveInteractable(const GameObject& object);
    /// False when an enabled group from `object` up does not block raycasts.
    static bool EffectiveBlocksRaycasts(const GameObject& object);

    /// One frame of the running fade (the UISystem calls it); false once the fade is over.
    bool AdvanceFade(float scaledDelta, float unscaledDelta);

private:
    float m_alpha = 1.0f;
    bool m_interactable = true;
    bool m_blocksRaycasts = true;
    bool m_ignoreParentGroups = false;
    AlphaFade m_fade;
};

}  // namespace engine
