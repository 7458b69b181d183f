/*
 * Switches toggles and keeps a group to at most one that is on. Clicks and the public setters go
 * through Set, which applies the group's switch-off rule, stores the new state, has the group turn
 * the others off and only then notifies. Membership is held on both sides, as the toggle's m_group
 * and the group's list of refs, and setGroup updates the two together.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

namespace engine {

void Toggle::Set(bool value, bool notify) {
    ToggleGroup* group = m_group.get();
    // Refuses to turn off the last toggle that is on unless the group allows it; the state stays
    // and no event fires.
    if (!value && m_isOn && group && !group->allowSwitchOff()) {
        bool anotherOn = false;
        for (Toggle* t : group->ActiveToggles()) anotherOn = anotherOn || t != this;
        if (!anotherOn) return;
    }
    if (value == m_isOn) return;
    m_isOn = value;
    if (value && group) group->TurnOthersOff(*this, notify);
    if (notify) onValueChanged.Invoke(m_isOn);
}

void Toggle::setGroup(ToggleGroup* group) {
    if (ToggleGroup* old = m_group.get()) old->Remove(*this);
    m_group = group;
    if (!group) return;
    group->Add(*this);
    if (m_isOn) group->TurnOthersOff(*this, true);
}

// True means the click was taken, not that the state changed: Set may still refuse to turn off a
// group's last toggle.
bool Toggle::Click() {
    if (!IsInteractable()) return false;
    Set(!m_isOn, true);
    return true;
}

void Toggle::OnDestroy() {
    if (ToggleGroup* group = m_group.get()) group->Remove(*this);
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : toggles())
        if (t->isOn()) out.push_back(t);
    return out;
}

std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (const Ref<Toggle>& ref : m_toggles)
        if (Toggle* t = ref.get()) out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool allow = m_allowSwitchOff;
    // Lifted for the loop, since Set would otherwise refuse to turn off the last one.
    m_allowSwitchOff = true;
    for (Toggle* t : toggles()) t->Set(false, sendCallback);
    m_allowSwitchOff = allow;
}

void ToggleGroup::Add(Toggle& toggle) {
    for (const Ref<Toggle>& ref : m_toggles)
        if (ref.get() == &toggle) return;
    m_toggles.emplace_back(toggle);
}

void ToggleGroup::Remove(Toggle& toggle) {
    // Empty refs are swept out in the same pass.
    m_toggles.erase(std::remove_if(m_toggles.begin(), m_toggles.end(),
                                   [&](const Ref<Toggle>& ref) { return !ref || ref.get() == &toggle; }),
                    m_toggles.end());
}

void ToggleGroup::TurnOthersOff(Toggle& on, bool notify) {
    for (Toggle* t : toggles()) {
        if (t == &on || !t->isOn()) continue;
        t->m_isOn = false;
        if (notify) t->onValueChanged.Invoke(false);
    }
}

}  // namespace engine
