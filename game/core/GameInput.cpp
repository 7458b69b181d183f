/*
 * Gates the engine's input behind a set of bits kept per world. SetBlock turns a blocker's bits on
 * or off, and each query looks at them first: while any bit is set it answers 0 or false without
 * asking the engine, otherwise it passes on the engine's answer.
 */
#include "game/core/GameInput.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace game {

namespace {
struct InputBlocks {
    int32_t bits = 0;
};
InputBlocks& Blocks() { return engine::WorldStatic<InputBlocks>(); }
}  // namespace

std::string_view ToString(Blocker value) {
    switch (value) {
    case Blocker::None: return "None";
    case Blocker::Console: return "Console";
    case Blocker::Chat: return "Chat";
    case Blocker::Debug: return "Debug";
    }
    // Reached by combined values such as Console | Chat (3), which match no case.
    return "";
}

int32_t hv_Game::Input::blocks() { return Blocks().bits; }

void hv_Game::Input::SetBlock(Blocker b, bool value) {
    const auto bits = static_cast<int32_t>(b);
    if (value)
        Blocks().bits |= bits;
    else
        Blocks().bits &= ~bits;
}

float hv_Game::Input::GetAxisRaw(std::string_view axis) { return isBlocked() ? 0.0f : engine::Input::GetAxisRaw(axis); }
bool hv_Game::Input::GetKey(engine::KeyCode key) { return !isBlocked() && engine::Input::GetKey(key); }
bool hv_Game::Input::GetKey(std::string_view keyName) { return !isBlocked() && engine::Input::GetKey(keyName); }
bool hv_Game::Input::GetKeyDown(engine::KeyCode key) { return !isBlocked() && engine::Input::GetKeyDown(key); }
bool hv_Game::Input::GetKeyDown(std::string_view keyName) { return !isBlocked() && engine::Input::GetKeyDown(keyName); }
bool hv_Game::Input::GetKeyUp(engine::KeyCode key) { return !isBlocked() && engine::Input::GetKeyUp(key); }
bool hv_Game::Input::GetKeyUp(std::string_view keyName) { return !isBlocked() && engine::Input::GetKeyUp(keyName); }
bool hv_Game::Input::GetMouseButton(int button) { return !isBlocked() && engine::Input::GetMouseButton(button); }

}  // namespace game
