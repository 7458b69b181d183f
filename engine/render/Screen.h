#pragma once

namespace engine {

/// The current world's drawing surface size in pixels (default 1280 x 720). The client sets it when its
/// window changes; headless worlds keep whatever tests or tools set.
struct Screen {
    static int width();
    static int height();
    /// Sets the size; values below 1 become 1.
    static void SetResolution(int width, int height);
    /// Dots per inch the UI scales by (96 unless set).
    static float dpi();
    static void setDpi(float dpi);
};

/// Per-world storage behind Screen.
struct ScreenState {
    int width = 1280;
    int height = 720;
    float dpi = 96.0f;
};

}  // namespace engine
