#pragma once
#include "engine/math/Color.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/AlphaFade.h"

namespace engine {

/// Base of the drawn interface elements (texts, images): a tint colour and whether the element takes
/// pointer input. Drawn when its object is active, the component enabled and the effective alpha above 0.
class Graphic : public Behaviour {
public:
    const Color& color() const { return m_color; }
    /// Sets the tint; a running alpha fade keeps control of the alpha.
    void setColor(const Color& value);
    bool raycastTarget() const { return m_raycastTarget; }
    void setRaycastTarget(bool value) { m_raycastTarget = value; }

    /// The colour's alpha times the enclosing canvas groups' alpha.
    float effectiveAlpha() const;
    /// Active, enabled and not fully transparent.
    bool isVisible() const;

    /// Changes the colour's alpha linearly to `alpha` (clamped to 0..1) over `seconds`; a newer fade
    /// replaces a running one. Zero or negative seconds set it at once.
    void CrossFadeAlpha(float alpha, float seconds, bool ignoreTimeScale = false);
    bool isFading() const { return m_fade.active; }
    /// One frame of the running fade (the UISystem calls it); false once the fade is over.
    bool AdvanceFade(float scaledDelta, float unscaledDelta);

private:
    Color m_color = Color::white();
    bool m_raycastTarget = true;
    AlphaFade m_fade;
};

}  // namespace engine
