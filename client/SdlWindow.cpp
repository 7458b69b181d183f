/*
 * Opens an SDL window with an OpenGL context, sets up ImGui on both and takes them down in reverse
 * order. Each step of Open needs the one before it, and the members set so far tell Close what
 * there is to free, also after a failure part of the way. A frame of the interface runs from
 * BeginUiFrame through the widget calls to EndUiFrame, and Swap then shows it.
 */
#include "client/SdlWindow.h"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

namespace client {

SdlWindow::~SdlWindow() { Close(); }

bool SdlWindow::Open(const WindowConfig& config, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL could not start its video: ") + SDL_GetError();
        return false;
    }
#if defined(__ANDROID__) || defined(__IPHONEOS__)
    m_gles = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
    // SDL applies these attributes when the window and context are created, so setting them later
    // would have no effect on this window.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // With high DPI allowed, the drawable can have more pixels than the configured size: 1280 x
    // 720 may give 2560 x 1440. Pixel sizes therefore have to come from DrawableSize.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    m_window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                                config.height, flags);
    if (!m_window) {
        error = std::string("SDL could not open a window: ") + SDL_GetError();
        return false;
    }
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) {
        error = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(m_window, m_context);
    // The swap interval belongs to the current context, so this has to follow SDL_GL_MakeCurrent.
    SetVsync(config.vsync);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // the layout comes from the widget model, nothing to remember
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(m_window, m_context);
    ImGui_ImplOpenGL3_Init(m_gles ? "#version 300 es" : "#version 330 core");
    m_imgui = true;
    return true;
}

void SdlWindow::Close() {
    // ImGui goes first because its OpenGL backend deletes GL objects, which needs the context to
    // be alive.
    if (m_imgui) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        m_imgui = false;
    }
    if (m_context) SDL_GL_DeleteContext(m_context);
    if (m_window) SDL_DestroyWindow(m_window);
    // Cleared so that a second Close, such as the destructor's after an explicit one, finds
    // nothing to free.
    m_context = nullptr;
    m_window = nullptr;
}

void SdlWindow::ProcessUiEvent(const SDL_Event& event) {
    if (m_imgui) ImGui_ImplSDL2_ProcessEvent(&event);
}

// WantTextInput is set only while text is being typed, so an interface that is merely open does
// not take the game's keys.
bool SdlWindow::uiWantsKeyboard() const { return m_imgui && ImGui::GetIO().WantTextInput; }
// Over a widget or dragging one: the interface covers the whole screen, so its window alone says nothing.
bool SdlWindow::uiWantsPointer() const {
    // In relative mode the cursor is hidden and cannot point at a widget, so the pointer stays
    // with the game.
    return m_imgui && !m_relative && (ImGui::IsAnyItemHovered() || ImGui::IsAnyItemActive());
}

void SdlWindow::BeginUiFrame() {
    // The backends come before ImGui::NewFrame because they supply the display size, time and
    // input it works with.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
}

void SdlWindow::EndUiFrame() {
    ImGui::Render();
    // Draws over what the framebuffer already holds, so the scene has to be drawn before this.
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void SdlWindow::Swap() { SDL_GL_SwapWindow(m_window); }

void SdlWindow::ToggleFullscreen() { SetFullscreen(!fullscreen()); }

bool SdlWindow::fullscreen() const {
    // The desktop flag includes the bit of ordinary fullscreen, so either mode counts as
    // fullscreen.
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlWindow::SetFullscreen(bool on) {
    if (m_window && on != fullscreen()) SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// Adaptive sync where offered, else plain vsync; off when asked (screenshots and benchmarks run unpaced).
void SdlWindow::SetVsync(bool on) {
    if (!m_context) return;
    if (!on)
        SDL_GL_SetSwapInterval(0);
    else if (SDL_GL_SetSwapInterval(-1) != 0)
        SDL_GL_SetSwapInterval(1);
}

void SdlWindow::SetRelativeMouse(bool on) {
    // Calls that change nothing return early, so the mode can be requested every frame.
    if (on == m_relative) return;
    m_relative = on;
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(m_window, &width, &height); }

}  // namespace client
