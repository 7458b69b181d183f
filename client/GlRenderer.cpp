/*
 * Draws a frame camera by camera with two shader programs, then removes GPU copies of meshes that
 * no longer exist and calls the overlay. For each camera, meshes and bodies go through DrawMesh
 * with the lit program; after them, lines and particles are gathered as quads in m_stream and
 * drawn in one call with the unlit program. That order matters, as the quads blend over the solid
 * geometry and test against its depth. Upload keeps one GpuMesh per engine mesh and refills it
 * when the mesh's version changes. The GL context must be current from construction to
 * destruction.
 */
#include "client/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <epoxy/gl.h>

#include "client/GlShaders.h"
#include "engine/animation/HumanoidRig.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace client {

namespace {

using engine::Color;
using engine::Matrix4x4;
using engine::Vector3;

// Also the fog colour for a camera that does not clear to a solid colour, so that distant things
// fade into the sky.
constexpr Color SkyColor{0.58f, 0.70f, 0.86f, 1.0f};
constexpr Color AmbientLight{0.38f, 0.40f, 0.44f, 1.0f};
constexpr float FogStart = 60.0f;      // m
constexpr float FogEnd = 320.0f;       // m
constexpr float BoneThickness = 0.2f;  // m

// Returns 0 on failure, which Link passes on as a program of 0 and ready() then reports.
unsigned Compile(unsigned kind, const std::string& source) {
    const unsigned shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    int ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {0};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "hv-client: a shader did not compile: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

unsigned Link(const GlShaderSource& source, bool gles) {
    const std::string prelude = ShaderPrelude(gles);
    const unsigned vs = Compile(GL_VERTEX_SHADER, prelude + source.vertex);
    const unsigned fs = Compile(GL_FRAGMENT_SHADER, prelude + source.fragment);
    if (!vs || !fs) return 0;
    const unsigned program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // A shader still attached to a program is only marked here; GL frees it together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    int ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::fprintf(stderr, "hv-client: a shader program did not link\n");
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Gives -1 for a name the linked program does not use, and the glUniform calls ignore that
// location without an error.
int Uniform(unsigned program, const char* name) { return glGetUniformLocation(program, name); }

void SetVector(unsigned program, const char* name, const Vector3& v) {
    glUniform3f(Uniform(program, name), v.x, v.y, v.z);
}
void SetColor3(unsigned program, const char* name, const Color& c) {
    glUniform3f(Uniform(program, name), c.r, c.g, c.b);
}
void SetMatrix(unsigned program, const char* name, const Matrix4x4& m) {
    glUniformMatrix4fv(Uniform(program, name), 1, GL_FALSE, m.m);
}

constexpr float NoFog = 1.0e7f;  // m: a fog range beyond every far plane

void SetFog(unsigned program, const Vector3& camera, const Color& fog, bool on) {
    SetVector(program, "uCameraPosition", camera);
    SetColor3(program, "uFogColor", fog);
    // The two ends must stay distinct even with fog off. Near 1.0e7 neighbouring floats are 1
    // apart, so adding 1 still gives a different number; a much larger NoFog would swallow it.
    glUniform2f(Uniform(program, "uFogRange"), on ? FogStart : NoFog, on ? FogEnd : NoFog + 1.0f);
}

// Layer n is bit n of the culling mask: a component on layer 3 is drawn when the mask has bit 8
// set.
bool Drawn(const engine::Behaviour& component, const engine::Camera& camera) {
    const int layer = component.gameObject().layer();
    return component.isActiveAndEnabled() && (camera.cullingMask() & (1 << layer)) != 0;
}

}  // namespace

GlRenderer::GlRenderer(bool gles) {
    m_lit = Link(LitShader(), gles);
    m_unlit = Link(UnlitShader(), gles);
    glGenVertexArrays(1, &m_streamVao);
    glGenBuffers(1, &m_streamVbo);
    // The vertex array remembers the layout and the buffer it reads, so later frames only replace
    // the buffer's contents. A vertex is 7 floats: position first, colour from byte 12.
    glBindVertexArray(m_streamVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_streamVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColoredVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ColoredVertex),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    m_cube = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Cube);
    m_capsule = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Capsule);
}

GlRenderer::~GlRenderer() {
    for (auto& [key, gpu] : m_meshes) Forget(gpu);
    glDeleteBuffers(1, &m_streamVbo);
    glDeleteVertexArrays(1, &m_streamVao);
    if (m_lit) glDeleteProgram(m_lit);
    if (m_unlit) glDeleteProgram(m_unlit);
}

void GlRenderer::Render(engine::RenderSystem& scene, float) {
    m_drawCalls = 0;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);  // authored geometry is not reliably wound; two-sided is the safe choice
    const std::vector<engine::Camera*> cameras = scene.cameras();
    if (cameras.empty()) {
        // Without a camera no DrawCamera call clears the screen, so it is done here and the
        // overlay does not land on old pixels.
        glViewport(0, 0, engine::Screen::width(), engine::Screen::height());
        glClearColor(0.05f, 0.06f, 0.08f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (ready())
        for (engine::Camera* camera : cameras) DrawCamera(scene, *camera);
    scene.setCurrentCamera(nullptr);
    // Meshes whose last user went away.
    for (auto it = m_meshes.begin(); it != m_meshes.end();) {
        if (it->second.mesh.expired()) {
            // Frees the GL objects before the entry goes, since GpuMesh has no destructor to do
            // it.
            Forget(it->second);
            it = m_meshes.erase(it);
        } else {
            ++it;
        }
    }
    // The last camera may have left a viewport covering only part of the screen, and the overlay
    // needs all of it.
    glViewport(0, 0, engine::Screen::width(), engine::Screen::height());
    if (m_overlay) m_overlay();
}

void GlRenderer::DrawCamera(engine::RenderSystem& scene, engine::Camera& camera) {
    scene.setCurrentCamera(&camera);
    const engine::ViewportRect pixels = camera.pixelRect();
    glViewport(static_cast<int>(pixels.x), static_cast<int>(pixels.y), static_cast<int>(pixels.width),
               static_cast<int>(pixels.height));
    // glClear ignores the viewport but obeys the scissor box. Without it, a camera with a small
    // rectangle would wipe what other cameras drew elsewhere.
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<int>(pixels.x), static_cast<int>(pixels.y), static_cast<int>(pixels.width),
              static_cast<int>(pixels.height));
    Frame frame;
    frame.camera = &camera;
    frame.fog = camera.clearFlags() == engine::CameraClearFlags::SolidColor ? camera.backgroundColor() : SkyColor;
    switch (camera.clearFlags()) {
    case engine::CameraClearFlags::Skybox:
    case engine::CameraClearFlags::SolidColor:
        glClearColor(frame.fog.r, frame.fog.g, frame.fog.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    // Keeps the colours of earlier cameras but forgets their depth, so this camera draws on top of
    // them.
    case engine::CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
    case engine::CameraClearFlags::Nothing: break;
    }
    glDisable(GL_SCISSOR_TEST);
    const engine::Transform& eye = camera.transform();
    // Read from right to left: world to camera space first, then the projection.
    frame.viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
    frame.cameraPosition = eye.position();
    frame.cameraRight = eye.right();
    frame.cameraUp = eye.up();

    // glUniform calls act on the program in use, so m_lit must be bound before the lighting and
    // the model matrices are set. DrawLinesAndParticles switches to m_unlit and therefore comes
    // last.
    glUseProgram(m_lit);
    SetLighting(scene, frame);
    DrawMeshes(scene, frame);
    DrawBodies(frame);
    DrawLinesAndParticles(scene, frame);
}

// Uses the first enabled directional light in the scene's list and ignores further ones. With none
// the light colour stays black and only the ambient light remains; the default direction just
// keeps the uniform a valid unit vector.
void GlRenderer::SetLighting(engine::RenderSystem& scene, const Frame& frame) {
    Vector3 direction = Vector3(0.3f, -1.0f, 0.4f).normalized();
    Color light{0.0f, 0.0f, 0.0f, 1.0f};
    for (const engine::Light* l : scene.lights())
        if (l->type() == engine::LightType::Directional && l->isActiveAndEnabled()) {
            direction = l->transform().forward();
            light = l->color() * l->intensity();
            break;
        }
    SetMatrix(m_lit, "uViewProjection", frame.viewProjection);
    SetVector(m_lit, "uLightDirection", direction);
    SetColor3(m_lit, "uLightColor", light);
    SetColor3(m_lit, "uAmbient", AmbientLight);
    SetFog(m_lit, frame.cameraPosition, frame.fog, m_fog);
}

void GlRenderer::DrawMeshes(engine::RenderSystem& scene, const Frame& frame) {
    for (engine::Renderer* renderer : scene.renderers()) {
        // The list holds other renderer kinds too; line renderers are picked from it in
        // DrawLinesAndParticles.
        auto* mesh = dynamic_cast<engine::MeshRenderer*>(renderer);
        if (!mesh || !mesh->sharedMesh() || !Drawn(*mesh, *frame.camera)) continue;
        const std::shared_ptr<engine::Material> material = mesh->sharedMaterial();
        const Color color = material ? material->color() : Color::white();
        // This pass does not turn blending on, so an invisible material has to be skipped rather
        // than drawn with zero alpha.
        if (color.a <= 0.0f) continue;
        // A mesh around the eye would only fill the screen with its inside (first-person stand-ins).
        if (mesh->bounds().Contains(frame.cameraPosition)) continue;
        DrawMesh(mesh->sharedMesh(), mesh->transform().localToWorldMatrix(), color);
    }
}

// Other players' bodies: a bar along each bone from its parent bone, posed by the animator.
void GlRenderer::DrawBodies(const Frame& frame) {
    // Bodies are matched to the camera by their topmost object, so it does not matter how deep
    // either sits in the player's hierarchy.
    const engine::GameObject& viewer = frame.camera->transform().root().gameObject();
    for (engine::HumanoidRig* rig : engine::FindObjectsOfType<engine::HumanoidRig>()) {
        if (&rig->transform().root().gameObject() == &viewer) continue;
        const Color color = m_bodyColor ? m_bodyColor(*rig) : Color(0.6f, 0.6f, 0.6f, 1.0f);
        for (int b = 0; b < static_cast<int>(engine::HumanBodyBones::LastBone); ++b) {
            if (!engine::IsValidBone(b)) continue;
            const engine::Transform* bone = rig->GetBone(static_cast<engine::HumanBodyBones>(b));
            const engine::Transform* parent = bone ? bone->parent() : nullptr;
            // A bone without a parent has nothing to draw a bar from.
            if (!bone || !parent) continue;
            const Vector3 from = parent->position();
            const Vector3 to = bone->position();
            const Vector3 along = to - from;
            const float length = along.magnitude();
            // The lower limit also protects the division by length below. The upper one drops bars
            // too long to be part of a body.
            if (length < 0.02f || length > 1.5f) continue;
            const float thickness = b == static_cast<int>(engine::HumanBodyBones::Head) ? 0.3f : BoneThickness;
            // The bar is centred between the two joints with its z axis along the bone. Half a
            // thickness is added to the length so bars overlap at the joints: a 0.4 m bone 0.2 m
            // thick gets a z scale of 0.5.
            const Matrix4x4 model = Matrix4x4::TRS((from + to) * 0.5f, engine::Quaternion::LookRotation(along / length),
                                                   Vector3(thickness, thickness, length + thickness * 0.5f));
            DrawMesh(m_cube, model, color);
        }
    }
    if (!m_figures) return;
    // Clearing keeps the capacity, so the list is not allocated anew for each camera. A figure 1.8
    // m tall with radius 0.35 m is centred 0.9 m above its feet and scaled by (0.7, 0.9, 0.7).
    m_figureScratch.clear();
    m_figures(m_figureScratch);
    // The built-in capsule is 2 m tall and 1 m across.
    for (const Figure& f : m_figureScratch)
        DrawMesh(m_capsule,
                 Matrix4x4::TRS(f.feet + Vector3(0.0f, f.height * 0.5f, 0.0f), engine::Quaternion::identity(),
                                Vector3(f.radius * 2.0f, f.height * 0.5f, f.radius * 2.0f)),
                 f.color);
}

void GlRenderer::DrawMesh(const std::shared_ptr<engine::Mesh>& mesh, const Matrix4x4& model, const Color& color) {
    GpuMesh* gpu = Upload(mesh);
    if (!gpu || gpu->indexCount == 0) return;
    SetMatrix(m_lit, "uModel", model);
    // The inverse transpose keeps normals perpendicular to their surface under uneven scaling,
    // which the bone bars and capsules have.
    SetMatrix(m_lit, "uNormalMatrix", model.inverse().transpose());
    glUniform4f(Uniform(m_lit, "uColor"), color.r, color.g, color.b, color.a);
    glBindVertexArray(gpu->vao);
    glDrawElements(GL_TRIANGLES, gpu->indexCount, GL_UNSIGNED_INT, nullptr);
    ++m_drawCalls;
}

// Returns the GPU copy of a mesh, filling it first if it is new or out of date. The pointer stays
// valid while other meshes are added, because a std::map does not move its entries.
GlRenderer::GpuMesh* GlRenderer::Upload(const std::shared_ptr<engine::Mesh>& mesh) {
    GpuMesh& gpu = m_meshes[mesh.get()];
    // The key is a bare address, which a new mesh may get after an old one is destroyed. An
    // expired weak pointer reveals that case, and the buffers are then refilled even if the
    // version numbers agree.
    if (gpu.vao && gpu.version == mesh->version() && !gpu.mesh.expired()) return &gpu;
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ebo);
    }
    gpu.mesh = mesh;
    gpu.version = mesh->version();
    if (mesh->normals().empty()) mesh->RecalculateNormals();
    const auto& positions = mesh->vertices();
    const auto& normals = mesh->normals();
    std::vector<float> data;
    data.reserve(positions.size() * 6);
    for (size_t i = 0; i < positions.size(); ++i) {
        // A mesh with fewer normals than vertices gets an upward normal for the rest, so each
        // vertex still has its 6 floats.
        const Vector3 n = i < normals.size() ? normals[i] : Vector3::up();
        data.insert(data.end(), {positions[i].x, positions[i].y, positions[i].z, n.x, n.y, n.z});
    }
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<long>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    // The vertex array records this binding, so it has to be made while gpu.vao is bound; DrawMesh
    // then binds only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<long>(mesh->triangles().size() * sizeof(uint32_t)),
                 mesh->triangles().data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    // triangles() is a flat list of indices, so its size is the count glDrawElements wants, three
    // per triangle.
    gpu.indexCount = static_cast<int>(mesh->triangles().size());
    // Taken again at the end: if RecalculateNormals moves the version on, the number stored above
    // would be outdated and cause another upload at the next draw.
    gpu.version = mesh->version();
    return &gpu;
}

// Zeroes the names after deleting them, so a second call does nothing. Erasing the map entry is
// left to the caller.
void GlRenderer::Forget(GpuMesh& gpu) {
    if (!gpu.vao) return;
    glDeleteBuffers(1, &gpu.vbo);
    glDeleteBuffers(1, &gpu.ebo);
    glDeleteVertexArrays(1, &gpu.vao);
    gpu.vao = gpu.vbo = gpu.ebo = 0;
}

// Only appends to m_stream. The corners must follow the outline of the quad, or the two triangles
// would cross instead of sharing the diagonal a-c.
void GlRenderer::PushQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Color& ca,
                          const Color& cb) {
    // a-b at the start colour, c-d at the end colour; two triangles a b c, a c d.
    const ColoredVertex va{a.x, a.y, a.z, ca.r, ca.g, ca.b, ca.a}, vb{b.x, b.y, b.z, ca.r, ca.g, ca.b, ca.a};
    const ColoredVertex vc{c.x, c.y, c.z, cb.r, cb.g, cb.b, cb.a}, vd{d.x, d.y, d.z, cb.r, cb.g, cb.b, cb.a};
    m_stream.insert(m_stream.end(), {va, vb, vc, va, vc, vd});
}

void GlRenderer::DrawLinesAndParticles(engine::RenderSystem& scene, const Frame& frame) {
    m_stream.clear();
    for (engine::Renderer* renderer : scene.renderers()) {
        auto* line = dynamic_cast<engine::LineRenderer*>(renderer);
        if (!line || line->positionCount() < 2 || !Drawn(*line, *frame.camera)) continue;
        const int count = line->positionCount();
        // A loop has one more segment, from the last point back to the first: 4 points give 4
        // segments instead of 3. The modulo below wraps the index for it.
        const int segments = line->loop() ? count : count - 1;
        const std::shared_ptr<engine::Material> material = line->sharedMaterial();
        const Color tint = material ? material->color() : Color::white();
        for (int i = 0; i < segments; ++i) {
            const Vector3 p0 = line->GetWorldPosition(i), p1 = line->GetWorldPosition((i + 1) % count);
            // Width and colour are sampled by segment number, not by distance: the second of 4
            // segments runs from 0.25 to 0.5 whatever its length.
            const float t0 = static_cast<float>(i) / static_cast<float>(segments);
            const float t1 = static_cast<float>(i + 1) / static_cast<float>(segments);
            // The cross product is perpendicular both to the segment and to the direction of the
            // eye, which turns the flat strip towards the camera.
            Vector3 side = Vector3::Cross(p1 - p0, frame.cameraPosition - p0);
            // The product vanishes when the segment points at the eye or has no length, and could
            // not be normalized.
            if (side.magnitude() < 1e-6f) side = frame.cameraRight;
            side = side.normalized();
            const Vector3 w0 = side * (line->WidthAt(t0) * 0.5f), w1 = side * (line->WidthAt(t1) * 0.5f);
            PushQuad(p0 - w0, p0 + w0, p1 + w1, p1 - w1, line->ColorAt(t0) * tint, line->ColorAt(t1) * tint);
        }
    }
    for (const engine::ParticleSystem* system : scene.particleSystems()) {
        if (!m_particles || !Drawn(*system, *frame.camera)) continue;
        const std::shared_ptr<engine::Material> material = system->material();
        const Color tint = material ? material->color() : Color::white();
        for (const engine::Particle& p : system->particles()) {
            const Vector3 at = system->WorldPosition(p);
            const float half = p.startSize * 0.5f;
            // Quads are spanned by the camera's own right and up axes, so they face the view
            // however the camera is turned.
            const Vector3 r = frame.cameraRight * half, u = frame.cameraUp * half;
            Color c = p.startColor * tint;
            // Fades a particle out over its life; at a normalized age of 0.25 it keeps 75% of its
            // alpha.
            c.a *= 1.0f - p.normalizedAge();
            PushQuad(at - r - u, at + r - u, at + r + u, at - r + u, c, c);
        }
    }
    if (m_stream.empty()) return;
    glUseProgram(m_unlit);
    SetMatrix(m_unlit, "uViewProjection", frame.viewProjection);
    SetFog(m_unlit, frame.cameraPosition, frame.fog, m_fog);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The depth test stays on, so solid things still hide the quads, but the quads write no depth
    // and do not cut holes into one another.
    glDepthMask(GL_FALSE);
    glBindVertexArray(m_streamVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_streamVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<long>(m_stream.size() * sizeof(ColoredVertex)), m_stream.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<int>(m_stream.size()));
    ++m_drawCalls;
    glBindVertexArray(0);
    // Must be restored before the next camera, because glClear leaves the depth buffer untouched
    // while depth writing is off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace client
