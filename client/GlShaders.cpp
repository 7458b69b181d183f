/*
 * Holds the GLSL bodies of a lit and an unlit program and hands them out as vertex and fragment
 * pairs. The bodies carry no version line, so the text from ShaderPrelude must precede them when a
 * shader is compiled. Both vertex stages pass on the world position, from which the fragment
 * stages work out the fog.
 */
#include "client/GlShaders.h"

namespace client {

namespace {

constexpr const char* LitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec3 vWorld;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(uNormalMatrix) * aNormal;
    gl_Position = uViewProjection * world;
}
)";

// The light direction points the way the light travels, hence the minus, and needs unit length for
// the diffuse term to be a cosine. With a fog range of (20, 100), a point 60 units away gets (60 -
// 20) / 80 = 0.5, an even mix with the fog colour.
constexpr const char* LitFragment = R"(
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, -uLightDirection), 0.0);
    vec3 lit = uColor.rgb * (uAmbient + uLightColor * diffuse);
    float fog = clamp((distance(vWorld, uCameraPosition) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    fragColor = vec4(mix(lit, uFogColor, fog), uColor.a);
}
)";

// Takes positions that are already in world space: there is no model matrix here.
constexpr const char* UnlitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vColor = aColor;
    vWorld = aPosition;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

constexpr const char* UnlitFragment = R"(
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
    float fog = clamp((distance(vWorld, uCameraPosition) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    fragColor = vec4(mix(vColor.rgb, uFogColor, fog), vColor.a);
}
)";

}  // namespace

GlShaderSource LitShader() { return {LitVertex, LitFragment}; }
GlShaderSource UnlitShader() { return {UnlitVertex, UnlitFragment}; }

// GLSL ES gives fragment shaders no default float precision, so that variant has to declare one.
std::string ShaderPrelude(bool gles) {
    return gles ? "#version 300 es\nprecision mediump float;\n" : "#version 330 core\n";
}

}  // namespace client
