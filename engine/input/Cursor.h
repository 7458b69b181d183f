#pragma once

namespace engine {

enum class CursorLockMode {
    None,      // free
    Locked,    // held at the window centre; the mouse reports movement only
    Confined,  // kept inside the window
};
const char* ToString(CursorLockMode mode);

/// The current world's cursor state; the client's window applies it.
struct Cursor {
    static CursorLockMode lockState();
    static void setLockState(CursorLockMode mode);
    static bool visible();
    static void setVisible(bool visible);
};

/// Per-world cursor state behind the Cursor facade.
struct CursorState {
    CursorLockMode lockState = CursorLockMode::None;
    bool visible = true;
};

}  // namespace engine
