#pragma once
// The SDL2 window with its OpenGL context (3.3 core; OpenGL ES 3.0 on phones) and Dear ImGui bound to both.
#include <string>

#include <SDL.h>

namespace client {

struct WindowConfig {
    std::string title = "hv-arena";
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool vsync = true;
};

class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    /// Opens the window, makes the context and sets up ImGui; false with `error` set when any step fails.
    bool Open(const WindowConfig& config, std::string& error);
    void Close();

    /// Gives an event to ImGui; true when it was a window event for this window (resize, close) handled here.
    void ProcessUiEvent(const SDL_Event& event);
    /// The interface wants the keyboard (a field is being typed in) / the pointer (it is over a widget).
    bool uiWantsKeyboard() const;
    bool uiWantsPointer() const;
    void BeginUiFrame();
    void EndUiFrame();
    void Swap();

    void ToggleFullscreen();
    void SetFullscreen(bool on);
    bool fullscreen() const;
    /// Waits for the display's refresh (adaptive where offered) or not.
    void SetVsync(bool on);
    /// Relative mouse mode (hidden cursor, movement only) for mouse look.
    void SetRelativeMouse(bool on);
    /// The drawable size in pixels.
    void DrawableSize(int& width, int& height) const;
    bool gles() const { return m_gles; }
    uint32_t id() const { return m_window ? SDL_GetWindowID(m_window) : 0; }
    SDL_Window* handle() const { return m_window; }

private:
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    bool m_gles = false;
    bool m_imgui = false;
    bool m_relative = false;
};

}  // namespace client
