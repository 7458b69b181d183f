/*
 * Handles the alpha of a drawn element. A fade started here is tracked by the UISystem, whose
 * calls advance it and write each step straight into the colour's alpha, which visibility then
 * combines with the canvas groups' alpha.
 */
#include "engine/ui/Graphic.h"

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UISystem.h"

namespace engine {

void Graphic::setColor(const Color& value) {
    const float alpha = m_color.a;
    m_color = value;
    if (m_fade.active) m_color.a = alpha;
}

float Graphic::effectiveAlpha() const { return m_color.a * CanvasGroup::EffectiveAlpha(gameObject()); }

bool Graphic::isVisible() const { return isActiveAndEnabled() && effectiveAlpha() > 0.0f; }

void Graphic::CrossFadeAlpha(float alpha, float seconds, bool ignoreTimeScale) {
    if (!std::isfinite(alpha) || !std::isfinite(seconds)) {
        Debug::LogWarningFormat("'{}': alpha fade to {} over {} s refused", name(), alpha, seconds);
        return;
    }
    alpha = Mathf::Clamp01(alpha);
    if (seconds <= 0.0f) {
        // Ends a running fade first, or its next step would overwrite the alpha set here.
        m_fade.active = false;
        m_color.a = alpha;
        return;
    }
    // Starts from the current alpha, so a replacement fade continues from 0.4, say, without a
    // jump.
    m_fade.Start(m_color.a, alpha, seconds, ignoreTimeScale);
    world().System<UISystem>().Track(*this);
}

bool Graphic::AdvanceFade(float scaledDelta, float unscaledDelta) {
    if (!m_fade.active) return false;
    m_color.a = Mathf::Clamp01(m_fade.Advance(scaledDelta, unscaledDelta));
    return m_fade.active;
}

}  // namespace engine
