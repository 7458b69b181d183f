#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "engine/ui/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class ToggleGroup;

/// An on/off switch, optionally one of a group where at most one is on.
class Toggle final : public Selectable {
public:
    bool isOn() const { return m_isOn; }
    /// Sets the value; onValueChanged fires once, and only when the value changed. In a group that does
    /// not allow switching off, turning off the only toggle that is on is refused.
    void setIsOn(bool value) { Set(value, true); }
    /// Sets the value without firing onValueChanged (the group's others are switched off silently too).
    void SetIsOnWithoutNotify(bool value) { Set(value, false); }
    Event<bool> onValueChanged;

    ToggleGroup* group() const { return m_group.get(); }
    /// Joins a group (null leaves it). Joining while on switches the group's other toggles off.
    void setGroup(ToggleGroup* group);

    /// A user's click: flips the value when interactable; true when the click was taken.
    bool Click();

protected:
    void OnDestroy() override;

private:
    friend class ToggleGroup;
    void Set(bool value, bool notify);

    bool m_isOn = false;
    Ref<ToggleGroup> m_group;
};

/// Keeps at most one of its toggles on.
class ToggleGroup final : public Behaviour {
public:
    /// When false, the toggle that is on cannot be switched off by itself.
    bool allowSwitchOff() const { return m_allowSwitchOff; }
    void setAllowSwitchOff(bool value) { m_allowSwitchOff = value; }

    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    std::vector<Toggle*> toggles() const;
    /// Switches every toggle off (notifying each that changes when asked).
    void SetAllTogglesOff(bool sendCallback = true);

private:
    friend class Toggle;
    void Add(Toggle& toggle);
    void Remove(Toggle& toggle);
    void TurnOthersOff(Toggle& on, bool notify);

    bool m_allowSwitchOff = false;
    std::vector<Ref<Toggle>> m_toggles;
};

}  // namespace engine
