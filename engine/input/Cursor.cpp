/*
 * Keeps cursor mode and visibility as static state of the current world, created free and visible
 * on first access, so even the getters need a current world.
 */
#include "engine/input/Cursor.h"

#include "engine/core/World.h"

namespace engine {

const char* ToString(CursorLockMode mode) {
    switch (mode) {
    case CursorLockMode::None: return "None";
    case CursorLockMode::Locked: return "Locked";
    case CursorLockMode::Confined: return "Confined";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

CursorLockMode Cursor::lockState() { return WorldStatic<CursorState>().lockState; }
void Cursor::setLockState(CursorLockMode mode) { WorldStatic<CursorState>().lockState = mode; }
bool Cursor::visible() { return WorldStatic<CursorState>().visible; }
void Cursor::setVisible(bool visible) { WorldStatic<CursorState>().visible = visible; }

}  // namespace engine
