/*
 * Keeps a picture of held keys, buttons, axes and touches that calls change between polls, and
 * copies it into the sample at Poll. Keys, buttons and touches each have three sets: held now,
 * pressed since the last poll, and to be reported once. A release moves an unseen press into the
 * once set, and Poll empties the unseen and once sets after reporting. Scheduled actions wait in a
 * map by frame and run at the start of Poll, so their effects are part of that same sample.
 */
#include "engine/input/ScriptedInputSource.h"

#include <algorithm>

namespace engine {

bool ScriptedInputSource::Valid(KeyCode key) {
    const int code = static_cast<int>(key);
    // Leaves out None (0) and keeps the index inside the bitsets, whose test and set throw when
    // the position is out of range. Gaps between the enum values pass.
    return code > 0 && code < KeyCodeLimit;
}

void ScriptedInputSource::Press(KeyCode key) {
    if (!Valid(key)) return;
    const auto code = static_cast<size_t>(key);
    // Must run before the held bit is set. Pressing a key that is already held is no new press, so
    // a later release adds no extra frame.
    if (!m_held.test(code)) m_unseen.set(code);
    m_held.set(code);
}

void ScriptedInputSource::Release(KeyCode key) {
    if (!Valid(key)) return;
    const auto code = static_cast<size_t>(key);
    // Press and Release between two polls leave the key not held but in m_once: the next poll
    // reports it and the one after does not. A key that a poll has already seen is simply dropped.
    if (m_unseen.test(code)) m_once.set(code);
    m_unseen.reset(code);
    m_held.reset(code);
}

void ScriptedInputSource::Tap(KeyCode key) {
    if (!Valid(key)) return;
    m_once.set(static_cast<size_t>(key));
}

bool ScriptedInputSource::isHeld(KeyCode key) const { return Valid(key) && m_held.test(static_cast<size_t>(key)); }

void ScriptedInputSource::PressButton(std::string_view name) {
    // Same scheme as Press, with names in place of codes; any name is accepted.
    if (!m_buttonsHeld.contains(name)) m_buttonsUnseen.emplace(name);
    m_buttonsHeld.emplace(name);
}

void ScriptedInputSource::ReleaseButton(std::string_view name) {
    if (auto it = m_buttonsUnseen.find(name); it != m_buttonsUnseen.end()) {
        // Copy the name before erasing, as the iterator is invalid afterwards.
        m_buttonsOnce.insert(*it);
        m_buttonsUnseen.erase(it);
    }
    if (auto it = m_buttonsHeld.find(name); it != m_buttonsHeld.end()) m_buttonsHeld.erase(it);
}

void ScriptedInputSource::TapButton(std::string_view name) { m_buttonsOnce.emplace(name); }

void ScriptedInputSource::SetAxis(std::string_view name, float value) {
    auto it = m_axes.find(name);
    if (it == m_axes.end())
        m_axes.emplace(std::string(name), value);
    else
        it->second = value;
}

void ScriptedInputSource::ClearAxis(std::string_view name) {
    if (auto it = m_axes.find(name); it != m_axes.end()) m_axes.erase(it);
}

void ScriptedInputSource::SetMousePosition(Vector2 position) { m_mousePosition = position; }
void ScriptedInputSource::MoveMouse(Vector2 delta) { m_mouseDelta += delta; }
void ScriptedInputSource::Scroll(Vector2 delta) { m_scroll += delta; }

void ScriptedInputSource::TouchDown(int fingerId, Vector2 position) {
    for (RawTouch& touch : m_touches)
        if (touch.fingerId == fingerId) {
            // A finger that is already down is only moved, so each finger id has at most one entry
            // in m_touches.
            touch.position = position;
            return;
        }
    m_touches.push_back({fingerId, position});
    m_touchesUnseen.insert(fingerId);
}

void ScriptedInputSource::TouchMove(int fingerId, Vector2 position) {
    for (RawTouch& touch : m_touches)
        if (touch.fingerId == fingerId) touch.position = position;
}

void ScriptedInputSource::TouchUp(int fingerId) {
    auto it =
            std::find_if(m_touches.begin(), m_touches.end(), [&](const RawTouch& t) { return t.fingerId == fingerId; });
    if (it == m_touches.end()) return;
    // Keeps the touch at its last position for one more report if no poll has seen it yet. This
    // has to come before the erase, which destroys the entry.
    if (m_touchesUnseen.erase(fingerId) > 0) m_touchesOnce.push_back(*it);
    m_touches.erase(it);
}

void ScriptedInputSource::ReleaseAll() {
    for (size_t code = 0; code < m_held.size(); ++code)
        if (m_held.test(code)) Release(static_cast<KeyCode>(code));
    // Loop over copies, because ReleaseButton and TouchUp erase from the containers being walked.
    // Presses not yet polled still get their one report, and the mouse position stays as set.
    const auto buttons = m_buttonsHeld;
    for (const std::string& name : buttons) ReleaseButton(name);
    const auto touches = m_touches;
    for (const RawTouch& touch : touches) TouchUp(touch.fingerId);
    m_axes.clear();
}

void ScriptedInputSource::At(int64_t frame, Action action) {
    // Empty actions are dropped here, since calling an empty std::function throws.
    if (action) m_actions.emplace(frame, std::move(action));
}

void ScriptedInputSource::PressAt(int64_t frame, KeyCode key) {
    At(frame, [key](ScriptedInputSource& s) { s.Press(key); });
}
void ScriptedInputSource::ReleaseAt(int64_t frame, KeyCode key) {
    At(frame, [key](ScriptedInputSource& s) { s.Release(key); });
}
void ScriptedInputSource::TapAt(int64_t frame, KeyCode key) {
    At(frame, [key](ScriptedInputSource& s) { s.Tap(key); });
}
void ScriptedInputSource::PressButtonAt(int64_t frame, std::string name) {
    // The action owns its copy of the name, as it runs long after this call has returned.
    At(frame, [name = std::move(name)](ScriptedInputSource& s) { s.PressButton(name); });
}
void ScriptedInputSource::ReleaseButtonAt(int64_t frame, std::string name) {
    At(frame, [name = std::move(name)](ScriptedInputSource& s) { s.ReleaseButton(name); });
}
void ScriptedInputSource::SetAxisAt(int64_t frame, std::string name, float value) {
    At(frame, [name = std::move(name), value](ScriptedInputSource& s) { s.SetAxis(name, value); });
}

void ScriptedInputSource::RunDueActions(int64_t frame) {
    // One at a time: an action may schedule more for this frame.
    while (!m_actions.empty() && m_actions.begin()->first <= frame) {
        // Taken out and erased before the call, so the action is free to change m_actions. At
        // frame 5, entries for 3 and 5 run and one for 6 stays. An action that keeps scheduling
        // itself for a due frame would never let the loop end.
        Action action = std::move(m_actions.begin()->second);
        m_actions.erase(m_actions.begin());
        action(*this);
    }
}

void ScriptedInputSource::Poll(const InputFrame& frame, const InputSample&, InputSample& out) {
    RunDueActions(frame.frameCount);
    out.keys = m_held | m_once;
    m_once.reset();
    // Whatever is still held has now been reported, so its later release needs no extra frame.
    m_unseen.reset();
    out.buttons = m_buttonsHeld;
    out.buttons.insert(m_buttonsOnce.begin(), m_buttonsOnce.end());
    m_buttonsOnce.clear();
    m_buttonsUnseen.clear();
    out.axes = m_axes;
    // Until SetMousePosition is called, no position is reported at all, rather than a false (0,
    // 0).
    if (m_mousePosition) {
        out.hasMousePosition = true;
        out.mousePosition = *m_mousePosition;
    }
    out.mouseDelta = m_mouseDelta;
    out.scrollDelta = m_scroll;
    m_mouseDelta = Vector2::zero();
    m_scroll = Vector2::zero();
    out.touches = m_touches;
    out.touches.insert(out.touches.end(), m_touchesOnce.begin(), m_touchesOnce.end());
    m_touchesOnce.clear();
    m_touchesUnseen.clear();
}

}  // namespace engine
