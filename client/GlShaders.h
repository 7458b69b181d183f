#pragma once
// The renderer's shader sources. Each is written once in the common subset of GLSL 3.30 core and GLSL ES 3.00;
// only the first line (version and default precision) differs between the desktop and the phone target.
#include <string>

namespace client {

struct GlShaderSource {
    const char* vertex;
    const char* fragment;
};

/// Lit, coloured meshes: one directional light, ambient light and distance fog.
GlShaderSource LitShader();
/// Per-vertex coloured geometry without lighting (lines, particles), fogged like the meshes.
GlShaderSource UnlitShader();
/// The version line and precision for the chosen target, put before each shader body.
std::string ShaderPrelude(bool gles);

}  // namespace client
