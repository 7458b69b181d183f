#pragma once
#include <string>

namespace game {

/// One animation of a weapon model: the clip's (or the state machine's state's clip's) name and its length.
struct WeaponClip {
    std::string name;     // empty: no such animation
    float length = 0.0f;  // s at speed 1

    explicit operator bool() const { return !name.empty(); }
};

}  // namespace game
