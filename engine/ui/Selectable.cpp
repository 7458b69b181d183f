/*
 * Decides whether a widget accepts user input now, from its own state and its canvas groups.
 */
#include "engine/ui/Selectable.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

bool Selectable::IsInteractable() const {
    return m_interactable && isActiveAndEnabled() && !isDestroying() &&
           CanvasGroup::EffectiveInteractable(gameObject());
}

}  // namespace engine
