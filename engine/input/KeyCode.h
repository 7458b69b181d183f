#pragma once
#include <optional>
#include <string_view>

namespace engine {

/// Keys and mouse buttons. Letters are their lower-case character codes, digits and most punctuation their
/// character codes, so stored or logged key numbers stay stable (Escape 27, N 110, ...).
enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Clear = 12,
    Return = 13,
    Pause = 19,
    Escape = 27,
    Space = 32,
    Quote = 39,
    Comma = 44,
    Minus = 45,
    Period = 46,
    Slash = 47,
    Alpha0 = 48,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Semicolon = 59,
    Equals = 61,
    LeftBracket = 91,
    Backslash = 92,
    RightBracket = 93,
    BackQuote = 96,
    A = 97,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Delete = 127,
    Keypad0 = 256,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    KeypadPeriod = 266,
    KeypadDivide = 267,
    KeypadMultiply = 268,
    KeypadMinus = 269,
    KeypadPlus = 270,
    KeypadEnter = 271,
    KeypadEquals = 272,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Insert = 277,
    Home = 278,
    End = 279,
    PageUp = 280,
    PageDown = 281,
    F1 = 282,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Numlock = 300,
    CapsLock = 301,
    ScrollLock = 302,
    RightShift = 303,
    LeftShift = 304,
    RightControl = 305,
    LeftControl = 306,
    RightAlt = 307,
    LeftAlt = 308,
    Mouse0 = 323,
    Mouse1,
    Mouse2,
    Mouse3,
    Mouse4,
    Mouse5,
    Mouse6,
};

/// One past the largest key code: the size of a table indexed by key code.
inline constexpr int KeyCodeLimit = 330;
inline constexpr int MouseButtonCount = 7;

/// The enum's name ("A", "Alpha1", "LeftShift", "Mouse0"); "None" for codes outside the enum.
const char* ToString(KeyCode key);
/// The input name of a key ("a", "1", "left shift", "up", "mouse 0", "[1]", "enter" for KeypadEnter).
const char* InputName(KeyCode key);
/// Parses an enum name (any letter case) or an input name; nullopt for anything else.
std::optional<KeyCode> ParseKeyCode(std::string_view text);
/// True for the values the enum names.
bool IsValidKeyCode(int code);
/// The key of mouse button `button` (0 left, 1 right, 2 middle, up to 6); None outside that range.
KeyCode MouseButtonKey(int button);

}  // namespace engine
