/*
 * Gathers SDL events between polls and turns them into one engine sample per Poll. HandleEvent
 * updates held keys, the pointer, scrolling and fingers; Poll sends the keys through the bindings,
 * hands over the movement gathered since the last poll and clears it, then adds the game
 * controller, which is read at that moment. Presses too short to span a poll are kept aside so
 * that a sample still reports them. Positions count y upwards from the bottom of the screen, the
 * opposite of SDL.
 */
#include "client/SdlInput.h"

#include <algorithm>
#include <cmath>

namespace client {

namespace {

constexpr float StickDeadZone = 0.15f;
constexpr float StickLookPixels = 18.0f;  // mouse pixels per frame at full right-stick deflection

// A resting stick reads as 0 instead of drifting. Values outside the dead zone are not rescaled,
// so the result steps from 0 to about 0.15. The clamp is for a raw -32768, which divides to
// slightly below -1.
float StickValue(Sint16 raw) {
    const float v = static_cast<float>(raw) / 32767.0f;
    return std::fabs(v) < StickDeadZone ? 0.0f : std::clamp(v, -1.0f, 1.0f);
}

}  // namespace

engine::KeyCode ToKeyCode(SDL_Keycode key) {
    using engine::KeyCode;
    // SDL numbers printable keys by their character, and the cast relies on the engine using the
    // same numbers: W arrives as 119 and stays 119.
    if (key > 0 && key < 128 && engine::IsValidKeyCode(key)) return static_cast<KeyCode>(key);
    switch (key) {
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
    case SDLK_INSERT: return KeyCode::Insert;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_CAPSLOCK: return KeyCode::CapsLock;
    default: break;
    }
    // Relies on both sides numbering the function keys in sequence: F3 is two past F1 in each.
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (key - SDLK_KP_1));
    // SDL places keypad 0 after keypad 9, so it falls outside the range above.
    if (key == SDLK_KP_0) return KeyCode::Keypad0;
    return KeyCode::None;
}

SdlInputSource::SdlInputSource() {
    // Stops at the first controller that opens; one that fails to open leaves m_pad null and the
    // search goes on.
    for (int i = 0; i < SDL_NumJoysticks() && !m_pad; ++i)
        if (SDL_IsGameController(i)) m_pad = SDL_GameControllerOpen(i);
}

SdlInputSource::~SdlInputSource() {
    if (m_pad) SDL_GameControllerClose(m_pad);
}

void SdlInputSource::setScreenSize(int width, int height) {
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
}

void SdlInputSource::Set(engine::KeyCode key, bool down) {
    if (key == engine::KeyCode::None) return;
    const auto index = static_cast<size_t>(key);
    // Marks only the change from up to down. A key pressed and released between two polls ends
    // with m_held false but m_unseen true, and the next Poll still reports it.
    if (down && !m_held[index]) m_unseen[index] = true;
    m_held[index] = down;
}

bool SdlInputSource::Captured(engine::KeyCode key) {
    // A key the engine does not name leaves the capture waiting for another press.
    if (!m_capturing || key == engine::KeyCode::None) return false;
    m_capturing = false;
    m_captured = key;
    return true;
}

void SdlInputSource::HandleEvent(const SDL_Event& event, bool keyboardToUi, bool pointerToUi) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // A release always goes through, so that no key stays held when a field takes the keyboard.
        if (event.type == SDL_KEYDOWN && !event.key.repeat && Captured(ToKeyCode(event.key.keysym.sym))) break;
        // The capture is tried before this check, so an action can be rebound even while the
        // interface has the keyboard.
        if (event.type == SDL_KEYDOWN && (keyboardToUi || event.key.repeat)) break;
        Set(ToKeyCode(event.key.keysym.sym), event.type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEMOTION:
        // SDL also reports touches as mouse events; taking those would count each finger a second
        // time as the mouse.
        if (event.motion.which == SDL_TOUCH_MOUSEID) break;
        // Flips y to count from the bottom: at a height of 720, an event at y 20 becomes 700.
        m_mouse = {static_cast<float>(event.motion.x), static_cast<float>(m_height - event.motion.y)};
        m_mouseDelta += engine::Vector2(static_cast<float>(event.motion.xrel), static_cast<float>(-event.motion.yrel));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (event.button.which == SDL_TOUCH_MOUSEID) break;
        // SDL numbers the middle button 2 and the right one 3, while the engine has right as 1 and
        // middle as 2. Further buttons only shift down by one, so 4 becomes 3.
        const int button = event.button.button == SDL_BUTTON_LEFT     ? 0
                           : event.button.button == SDL_BUTTON_RIGHT  ? 1
                           : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                      : event.button.button - 1;
        if (event.type == SDL_MOUSEBUTTONDOWN && Captured(engine::MouseButtonKey(button))) break;
        if (event.type == SDL_MOUSEBUTTONDOWN && pointerToUi) break;
        // Releases get here even when the interface has the pointer, so a button pressed in the
        // game cannot stay held.
        Set(engine::MouseButtonKey(button), event.type == SDL_MOUSEBUTTONDOWN);
        break;
    }
    case SDL_MOUSEWHEEL:
        if (!pointerToUi)
            m_scroll += engine::Vector2(static_cast<float>(event.wheel.x), static_cast<float>(event.wheel.y));
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION: {
        m_sawTouch = true;
        // SDL gives finger positions as fractions of the window: (0.25, 0.25) at 1280 x 720
        // becomes (320, 540).
        const engine::Vector2 at(event.tfinger.x * static_cast<float>(m_width),
                                 (1.0f - event.tfinger.y) * static_cast<float>(m_height));
        m_fingers[event.tfinger.fingerId] = at;
        break;
    }
    case SDL_FINGERUP:
        if (auto it = m_fingers.find(event.tfinger.fingerId); it != m_fingers.end()) {
            // Keeps the last position for one more report by the next Poll, so a tap that begins
            // and ends between polls is not lost.
            m_fingersUnseen[it->first] = it->second;
            m_fingers.erase(it);
        }
        break;
    case SDL_CONTROLLERDEVICEADDED:
        // Further controllers are ignored while one is open. After a removal, the next one to be
        // added takes its place.
        if (!m_pad) m_pad = SDL_GameControllerOpen(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        // On removal `which` is an instance id, whereas on adding it is a device index, so the
        // open pad's own id is looked up for the comparison.
        if (m_pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(m_pad)) == event.cdevice.which) {
            SDL_GameControllerClose(m_pad);
            m_pad = nullptr;
        }
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) m_held.reset();  // keys released elsewhere
        break;
    default: break;
    }
}

void SdlInputSource::PollGamepad(engine::InputSample& out) const {
    if (!m_pad) return;
    out.CombineAxis("Horizontal", StickValue(SDL_GameControllerGetAxis(m_pad, SDL_CONTROLLER_AXIS_LEFTX)));
    // SDL's stick y grows downwards; the minus makes pushing forward positive.
    out.CombineAxis("Vertical", -StickValue(SDL_GameControllerGetAxis(m_pad, SDL_CONTROLLER_AXIS_LEFTY)));
    // The stick is turned into mouse movement: half deflection adds 9 pixels at each poll.
    out.mouseDelta += engine::Vector2(StickValue(SDL_GameControllerGetAxis(m_pad, SDL_CONTROLLER_AXIS_RIGHTX)),
                                      -StickValue(SDL_GameControllerGetAxis(m_pad, SDL_CONTROLLER_AXIS_RIGHTY))) *
                      StickLookPixels;
    // Triggers run from 0 to 32767, so one counts as pressed from about half way.
    const auto trigger = [&](SDL_GameControllerAxis axis) { return SDL_GameControllerGetAxis(m_pad, axis) > 16000; };
    const auto button = [&](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(m_pad, b) != 0; };
    using engine::KeyCode;
    if (trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT)) out.SetKey(KeyCode::K);
    if (trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT)) out.SetKey(KeyCode::Mouse1);
    if (button(SDL_CONTROLLER_BUTTON_A)) out.SetKey(KeyCode::Space);
    if (button(SDL_CONTROLLER_BUTTON_B)) out.SetKey(KeyCode::C);
    if (button(SDL_CONTROLLER_BUTTON_X)) out.SetKey(KeyCode::R);
    if (button(SDL_CONTROLLER_BUTTON_LEFTSTICK)) out.SetKey(KeyCode::LeftShift);
    if (button(SDL_CONTROLLER_BUTTON_START)) out.SetKey(KeyCode::Escape);
    if (button(SDL_CONTROLLER_BUTTON_BACK)) out.SetKey(KeyCode::Tab);
    if (button(SDL_CONTROLLER_BUTTON_Y)) out.scrollDelta.y += 1.0f;
}

void SdlInputSource::Poll(const engine::InputFrame&, const engine::InputSample&, engine::InputSample& out) {
    // Joins the keys held now with those pressed since the last poll, so that both kinds go
    // through the bindings.
    out.keys |= m_bindings.Map(m_held | m_unseen);
    m_unseen.reset();
    out.hasMousePosition = true;
    out.mousePosition = m_mouse;
    out.mouseDelta = m_mouseDelta;
    out.scrollDelta = m_scroll;
    m_mouseDelta = {};
    m_scroll = {};
    for (const auto& [id, at] : m_fingers) out.touches.push_back({static_cast<int>(id), at});
    for (const auto& [id, at] : m_fingersUnseen) out.touches.push_back({static_cast<int>(id), at});
    m_fingersUnseen.clear();
    // Has to come last: the pad adds to mouseDelta and scrollDelta, which are assigned above and
    // would overwrite its share.
    PollGamepad(out);
}

}  // namespace client
