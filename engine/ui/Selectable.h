#pragma once
#include "engine/scene/Behaviour.h"

namespace engine {

/// Base of the widgets a user operates (buttons, toggles, sliders, dropdowns, input fields).
class Selectable : public Behaviour {
public:
    /// The widget's own switch.
    bool interactable() const { return m_interactable; }
    void setInteractable(bool value) { m_interactable = value; }
    /// Whether a user can operate it now: its own switch, active and enabled, and every enclosing
    /// canvas group interactable.
    bool IsInteractable() const;

private:
    bool m_interactable = true;
};

}  // namespace engine
