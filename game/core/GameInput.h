#pragma once
// The game's input facade over the engine's input (keyboard, mouse, touch controls): every query answers
// "nothing" while a console, chat or debug overlay blocks input.
#include <cstdint>
#include <string_view>

#include "engine/input/KeyCode.h"

namespace game {

/// What can block the game's input; a bit set.
enum class Blocker : int32_t {
    None = 0,
    Console = 1,
    Chat = 2,
    Debug = 4,
};
std::string_view ToString(Blocker value);
constexpr Blocker operator|(Blocker a, Blocker b) {
    return static_cast<Blocker>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}

class hv_Game {
public:
    /// The input facade; its block state belongs to the current world.
    struct Input {
        /// The Blocker bits now set; 0 when input flows.
        static int32_t blocks();
        /// Sets (true) or clears (false) the bit(s) of `b`.
        static void SetBlock(Blocker b, bool value);
        /// True while any blocker is set.
        static bool isBlocked() { return blocks() != 0; }

        // While blocked these answer 0 or false; otherwise what the engine's input answers.
        static float GetAxisRaw(std::string_view axis);
        static bool GetKey(engine::KeyCode key);
        static bool GetKey(std::string_view keyName);
        static bool GetKeyDown(engine::KeyCode key);
        static bool GetKeyDown(std::string_view keyName);
        static bool GetKeyUp(engine::KeyCode key);
        static bool GetKeyUp(std::string_view keyName);
        /// 0 left, 1 right, 2 middle.
        static bool GetMouseButton(int button);
    };
};

}  // namespace game
