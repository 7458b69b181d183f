#pragma once
#include "engine/ui/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

/// A push button.
class Button final : public Selectable {
public:
    Event<> onClick;

    /// A user's click: runs onClick when the button is interactable (see IsInteractable); true when it ran.
    bool Click();
};

}  // namespace engine
