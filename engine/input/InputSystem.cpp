/*
 * Polls the input sources once per frame, merges their reports into one sample and derives key
 * edges, named buttons, axes and touches from it. Edges and touch phases come from comparing the
 * new sample with state kept from the previous one, so each update reads the old state before
 * replacing it. Queries then answer from the stored results until the next BeginFrame. Queries by
 * name also warn, once per name, about names that neither the map nor a source has supplied.
 */
#include "engine/input/InputSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Debug.h"

namespace engine {

namespace {

// On a tie the first argument wins: 1 merged with -1 stays 1.
float LargerMagnitude(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

float MoveTowards(float current, float target, float maxDelta) {
    // Landing on the target prevents overshoot: from 0.9 toward 1 with a step of 0.3 the result is
    // 1, not 1.2.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

}  // namespace

const char* ToString(TouchPhase phase) {
    switch (phase) {
    case TouchPhase::Began: return "Began";
    case TouchPhase::Moved: return "Moved";
    case TouchPhase::Stationary: return "Stationary";
    case TouchPhase::Ended: return "Ended";
    case TouchPhase::Canceled: return "Canceled";
    }
    return "?";
}

void InputSample::SetKey(KeyCode key, bool held) {
    const int code = static_cast<int>(key);
    // Codes outside 1..KeyCodeLimit-1 are ignored; bitset::set would throw for a position past the
    // end.
    if (code <= 0 || code >= KeyCodeLimit) return;
    keys.set(static_cast<size_t>(code), held);
}

bool InputSample::Key(KeyCode key) const {
    const int code = static_cast<int>(key);
    if (code <= 0 || code >= KeyCodeLimit) return false;
    return keys.test(static_cast<size_t>(code));
}

void InputSample::CombineAxis(std::string_view name, float value) {
    // A stored NaN or infinity would win against every later value. Combine sends axis values
    // through here too, so those a source wrote straight into its map are filtered as well.
    if (!std::isfinite(value)) return;
    auto it = axes.find(name);
    if (it == axes.end())
        axes.emplace(std::string(name), value);
    else
        it->second = LargerMagnitude(it->second, value);
}

void InputSample::Combine(const InputSample& other) {
    keys |= other.keys;
    buttons.insert(other.buttons.begin(), other.buttons.end());
    for (const auto& [name, value] : other.axes) CombineAxis(name, value);
    // The last source to report a position wins, unlike the deltas below.
    if (other.hasMousePosition) {
        hasMousePosition = true;
        mousePosition = other.mousePosition;
    }
    // Taking the larger movement instead of the sum keeps two sources that report the same motion
    // from doubling it: 5 and 4 pixels give 5, not 9.
    mouseDelta = {LargerMagnitude(mouseDelta.x, other.mouseDelta.x), LargerMagnitude(mouseDelta.y, other.mouseDelta.y)};
    scrollDelta = {LargerMagnitude(scrollDelta.x, other.scrollDelta.x),
                   LargerMagnitude(scrollDelta.y, other.scrollDelta.y)};
    for (const RawTouch& touch : other.touches) {
        // The first report of a finger id wins, also when the repeat comes from the same source.
        const bool taken = std::any_of(touches.begin(), touches.end(),
                                       [&](const RawTouch& t) { return t.fingerId == touch.fingerId; });
        if (!taken) touches.push_back(touch);
    }
}

InputSystem::InputSystem(World& world) : m_world(world), m_map(InputMap::Default()) {}

void InputSystem::OnPhase(FramePhase phase, float) {
    // The clock has already advanced at BeginFrame, so the frame number and delta time belong to
    // the frame being sampled.
    if (phase != FramePhase::BeginFrame) return;
    Sample({m_world.time().frameCount, m_world.time().unscaledDeltaTime});
}

void InputSystem::AddSource(std::shared_ptr<InputSource> source) {
    if (!source) return;
    // A source listed twice would be polled twice per frame.
    if (std::find(m_sources.begin(), m_sources.end(), source) != m_sources.end()) return;
    m_sources.push_back(std::move(source));
    // The stable sort keeps insertion order on ties. order() is read only here, so a source that
    // changes its order moves at the next successful AddSource.
    std::stable_sort(m_sources.begin(), m_sources.end(),
                     [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

bool InputSystem::RemoveSource(const InputSource* source) {
    // Matches by address. If this happens during polling, the copy in Sample keeps the source
    // alive until the sample is done.
    return std::erase_if(m_sources, [&](const auto& s) { return s.get() == source; }) > 0;
}

void InputSystem::setMap(InputMap map) {
    m_map = std::move(map);
    // Smoothed values belong to the old bindings. Until the next sample, axes without a value set
    // directly by a source read 0.
    m_axes.clear();
}

void InputSystem::Sample(const InputFrame& frame) {
    InputSample combined;
    // A copy: a source may add or remove sources while it polls.
    const std::vector<std::shared_ptr<InputSource>> sources = m_sources;
    // Each source sees what earlier ones reported but writes to a fresh sample. One removed during
    // the loop is still polled this frame; one added waits for the next.
    for (const auto& source : sources) {
        InputSample own;
        source->Poll(frame, combined, own);
        combined.Combine(own);
    }
    m_sample = std::move(combined);

    // Saved before the overwrite, because edges are differences: with A held before and A plus
    // Space now, down holds Space and up is empty.
    const std::bitset<KeyCodeLimit> previous = m_keys;
    m_keys = m_sample.keys;
    // SetKey refuses code 0, but a source can set that bit directly in the public bitset.
    m_keys.reset(0);
    m_keysDown = m_keys & ~previous;
    m_keysUp = previous & ~m_keys;

    // Without a new report the last position stands, whereas the deltas below are replaced every
    // frame.
    if (m_sample.hasMousePosition) m_mousePosition = m_sample.mousePosition;
    // An infinite delta survives the merge by magnitude, so it is zeroed before UpdateAxes reads
    // it.
    m_mouseDelta = m_sample.mouseDelta.isFinite() ? m_sample.mouseDelta : Vector2::zero();
    m_scrollDelta = m_sample.scrollDelta.isFinite() ? m_sample.scrollDelta : Vector2::zero();

    UpdateButtons();
    UpdateAxes(frame.unscaledDeltaTime);
    UpdateTouches(frame.unscaledDeltaTime);
}

// Edges are worked out per name, not per key: moving from Mouse0 to LeftControl without a gap
// keeps "Fire1" held, with no up or down edge.
void InputSystem::UpdateButtons() {
    std::set<std::string, std::less<>> held;
    for (const ButtonBinding& button : m_map.buttons())
        for (KeyCode key : button.keys)
            if (m_sample.Key(key)) {
                held.insert(button.name);
                break;
            }
    for (const std::string& name : m_sample.buttons) {
        held.insert(name);
        // Remembered so that asking for the button after its release gives false without a
        // warning.
        m_knownButtons.insert(name);
    }
    m_buttonsDown.clear();
    m_buttonsUp.clear();
    for (const std::string& name : held)
        if (!m_buttonsHeld.contains(name)) m_buttonsDown.insert(name);
    for (const std::string& name : m_buttonsHeld)
        if (!held.contains(name)) m_buttonsUp.insert(name);
    // Replaced last, since both loops above need the previous frame's set.
    m_buttonsHeld = std::move(held);
}

float InputSystem::KeyAxisRaw(const AxisBinding& axis) const {
    float value = 0.0f;
    // Two keys for one direction still count as 1, and opposite directions cancel to 0.
    if (m_sample.Key(axis.positive) || m_sample.Key(axis.altPositive)) value += 1.0f;
    if (m_sample.Key(axis.negative) || m_sample.Key(axis.altNegative)) value -= 1.0f;
    return value;
}

void InputSystem::UpdateAxes(float deltaTime) {
    // A negative or non-finite frame time counts as 0, which holds the smoothed values still
    // instead of pushing them away from their target.
    const float dt = std::isfinite(deltaTime) ? std::max(deltaTime, 0.0f) : 0.0f;
    for (const AxisBinding& axis : m_map.axes()) {
        AxisState& state = m_axes[axis.name];
        switch (axis.kind) {
        case AxisKind::Keys: {
            state.raw = KeyAxisRaw(axis);
            float& current = state.smoothed;
            if (state.raw != 0.0f) {
                // With current at -0.6, raw at 1, sensitivity 3 and dt 0.02, snap restarts from 0
                // and gives 0.06; without it the value would only reach -0.54.
                if (axis.snap && current != 0.0f && (current > 0.0f) != (state.raw > 0.0f)) current = 0.0f;
                current = MoveTowards(current, state.raw, axis.sensitivity * dt);
            } else {
                current = MoveTowards(current, 0.0f, axis.gravity * dt);
            }
            break;
        }
        // Mouse axes fill only the raw value, which ReadAxis returns for them whether or not
        // smoothing was asked for.
        case AxisKind::MouseX: state.raw = m_mouseDelta.x * axis.sensitivity; break;
        case AxisKind::MouseY: state.raw = m_mouseDelta.y * axis.sensitivity; break;
        case AxisKind::MouseScroll: state.raw = m_scrollDelta.y * axis.sensitivity; break;
        }
    }
    for (const auto& [name, value] : m_sample.axes) m_knownAxes.insert(name);
}

void InputSystem::UpdateTouches(float deltaTime) {
    std::vector<Touch> touches;
    std::map<int, Vector2> positions;
    for (const RawTouch& raw : m_sample.touches) {
        // A finger that was down and now has a non-finite position is left out of the new
        // positions, so the loop below reports it as ended at its last good place.
        if (!raw.position.isFinite()) continue;
        Touch touch;
        touch.fingerId = raw.fingerId;
        touch.position = raw.position;
        touch.deltaTime = deltaTime;
        auto previous = m_previousTouches.find(raw.fingerId);
        if (previous == m_previousTouches.end()) {
            touch.phase = TouchPhase::Began;
        } else {
            // From (100, 200) to (103, 200) the delta is (3, 0) and the phase is Moved.
            touch.deltaPosition = raw.position - previous->second;
            touch.phase = ExactlyEqual(raw.position, previous->second) ? TouchPhase::Stationary : TouchPhase::Moved;
        }
        positions[raw.fingerId] = raw.position;
        touches.push_back(touch);
    }
    // Fingers that were down last frame and are gone now are reported once more, as ended.
    for (const auto& [fingerId, position] : m_previousTouches) {
        if (positions.contains(fingerId)) continue;
        Touch touch;
        touch.fingerId = fingerId;
        touch.position = position;
        touch.deltaTime = deltaTime;
        touch.phase = TouchPhase::Ended;
        touches.push_back(touch);
    }
    m_touches = std::move(touches);
    // Ended fingers are not carried over, so each end is reported for one frame and the same id
    // starts again as Began.
    m_previousTouches = std::move(positions);
}

void InputSystem::WarnOnce(std::string_view what, std::string_view name) {
    // The kind is part of the key, so a button and an axis of the same name each get their own
    // warning.
    const std::string key = std::string(what) + ":" + std::string(name);
    if (m_warned.contains(key)) return;
    m_warned.insert(key);
    Debug::LogWarningFormat("Input {} \"{}\" is not set up", what, name);
}

bool InputSystem::GetKey(KeyCode key) const { return m_sample.Key(key); }

bool InputSystem::GetKeyDown(KeyCode key) const {
    const int code = static_cast<int>(key);
    // The range check comes first because bitset::test throws for a position past the end.
    return code > 0 && code < KeyCodeLimit && m_keysDown.test(static_cast<size_t>(code));
}

bool InputSystem::GetKeyUp(KeyCode key) const {
    const int code = static_cast<int>(key);
    return code > 0 && code < KeyCodeLimit && m_keysUp.test(static_cast<size_t>(code));
}

bool InputSystem::GetKey(std::string_view name) {
    // The name is parsed on every call; one that does not parse reads as not held.
    if (auto key = ParseKeyCode(name)) return GetKey(*key);
    WarnOnce("key", name);
    return false;
}

bool InputSystem::GetKeyDown(std::string_view name) {
    if (auto key = ParseKeyCode(name)) return GetKeyDown(*key);
    WarnOnce("key", name);
    return false;
}

bool InputSystem::GetKeyUp(std::string_view name) {
    if (auto key = ParseKeyCode(name)) return GetKeyUp(*key);
    WarnOnce("key", name);
    return false;
}

bool InputSystem::GetButton(std::string_view name) {
    if (m_buttonsHeld.contains(name)) return true;
    // Not being held is normal for a known button, so only a name absent from both the map and
    // past source reports is warned about.
    if (!m_map.FindButton(name) && !m_knownButtons.contains(name)) WarnOnce("button", name);
    return false;
}

bool InputSystem::GetButtonDown(std::string_view name) {
    if (m_buttonsDown.contains(name)) return true;
    if (!m_map.FindButton(name) && !m_knownButtons.contains(name)) WarnOnce("button", name);
    return false;
}

bool InputSystem::GetButtonUp(std::string_view name) {
    if (m_buttonsUp.contains(name)) return true;
    if (!m_map.FindButton(name) && !m_knownButtons.contains(name)) WarnOnce("button", name);
    return false;
}

float InputSystem::GetAxis(std::string_view name) { return ReadAxis(name, true); }

float InputSystem::GetAxisRaw(std::string_view name) { return ReadAxis(name, false); }

// Combines the bound axis with any value a source set directly this frame; an axis known only from
// earlier frames reads 0 silently.
float InputSystem::ReadAxis(std::string_view name, bool smoothed) {
    const AxisBinding* axis = m_map.FindAxis(name);
    auto direct = m_sample.axes.find(name);
    if (!axis && direct == m_sample.axes.end()) {
        if (!m_knownAxes.contains(name)) WarnOnce("axis", name);
        return 0.0f;
    }
    float value = 0.0f;
    if (axis) {
        auto state = m_axes.find(name);
        // The state can be absent between setMap and the next sample; the bound part then stays 0.
        if (state != m_axes.end())
            value = (smoothed && axis->kind == AxisKind::Keys) ? state->second.smoothed : state->second.raw;
    }
    // Direct values skip smoothing: a smoothed 0.4 against a direct -0.7 gives -0.7, which an
    // inverted binding then turns into 0.7.
    if (direct != m_sample.axes.end()) value = LargerMagnitude(value, direct->second);
    if (axis) {
        if (axis->invert) value = -value;
        if (std::fabs(value) < axis->dead) value = 0.0f;
    }
    return value;
}

Touch InputSystem::GetTouch(int index) const {
    // Besides logging, a bad index yields a default Touch whose phase is Began, so callers should
    // check touchCount first.
    if (index < 0 || index >= touchCount()) {
        Debug::LogErrorFormat("Input.GetTouch: index {} out of range (touchCount {})", index, touchCount());
        return {};
    }
    return m_touches[static_cast<size_t>(index)];
}

void InputSystem::ResetInputAxes() {
    // Raw and directly set values stay; a key still held ramps up again from 0 at the next sample.
    for (auto& [name, state] : m_axes) state.smoothed = 0.0f;
}

}  // namespace engine
