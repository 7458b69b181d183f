/*
 * Lists enabled cameras with the world's RenderSystem and converts points between world, view,
 * viewport and screen space. World points are moved into view space by undoing the transform,
 * scaled to the viewport by ViewToViewport and placed in pixels by pixelRect; the way back mirrors
 * each step. z remains the distance along the forward axis throughout, which is what allows a
 * perspective point to be turned back into a world point. The static lookups use the current world
 * and give null, empty or 0 when it has no RenderSystem.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

const char* ToString(CameraClearFlags flags) {
    switch (flags) {
    case CameraClearFlags::Skybox: return "Skybox";
    case CameraClearFlags::SolidColor: return "SolidColor";
    case CameraClearFlags::Depth: return "Depth";
    case CameraClearFlags::Nothing: return "Nothing";
    }
    return "Unknown";
}

Camera* Camera::main() {
    World& world = World::current();
    const RenderSystem* system = world.FindSystem<RenderSystem>();
    if (!system) return nullptr;
    std::vector<Camera*> tagged;
    for (Camera* camera : system->camerasUnsorted())
        if (camera->CompareTag("MainCamera")) tagged.push_back(camera);
    // With at most one candidate the order doesn't matter, so the walk over the world's objects is
    // skipped.
    if (tagged.size() <= 1) return tagged.empty() ? nullptr : tagged.front();
    Camera* first = nullptr;
    world.ForEachObject([&](GameObject& object) {
        for (Camera* camera : tagged)
            if (&camera->gameObject() == &object) {
                first = camera;
                // Ends the walk at the first match, which makes hierarchy order decide.
                return false;
            }
        return true;
    });
    return first;
}

Camera* Camera::current() {
    const RenderSystem* system = World::current().FindSystem<RenderSystem>();
    if (system && system->currentCamera()) return system->currentCamera();
    return main();
}

std::vector<Camera*> Camera::allCameras() {
    const RenderSystem* system = World::current().FindSystem<RenderSystem>();
    return system ? system->cameras() : std::vector<Camera*>{};
}

int Camera::allCamerasCount() {
    const RenderSystem* system = World::current().FindSystem<RenderSystem>();
    return system ? static_cast<int>(system->camerasUnsorted().size()) : 0;
}

void Camera::OnEnable() { world().System<RenderSystem>().Add(*this); }
void Camera::OnDisable() { world().System<RenderSystem>().Remove(*this); }

// The limits keep the tangent of half the angle above zero and finite: 0 would make ViewToViewport
// divide by zero, and at 180 the half angle reaches 90 degrees.
void Camera::setFieldOfView(float degrees) { m_fieldOfView = Mathf::Clamp(degrees, 1e-5f, 179.0f); }

// Scales the normalised rect by the screen size: {0.5, 0, 0.5, 1} on 1920x1080 gives {960, 0, 960,
// 1080}.
ViewportRect Camera::pixelRect() const {
    const ScreenState& screen = world().Static<ScreenState>();
    const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    return {m_rect.x * w, m_rect.y * h, m_rect.width * w, m_rect.height * h};
}

// Only the normalised rect is stored, so it follows later screen changes: 960 pixels of 1920
// become 0.5, which is 640 pixels on a screen 1280 wide.
void Camera::setPixelRect(const ViewportRect& pixels) {
    const ScreenState& screen = world().Static<ScreenState>();
    const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    m_rect = {pixels.x / w, pixels.y / h, pixels.width / w, pixels.height / h};
}

// Rounds to nearest, so a float result of 639.99 counts as 640 pixels rather than 639.
int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().width)); }
int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().height)); }

float Camera::aspect() const {
    if (m_aspect > 0.0f) return m_aspect;
    const ViewportRect pixels = pixelRect();
    // A rect without height falls back to a square aspect instead of dividing by zero.
    return pixels.height > 0.0f ? pixels.width / pixels.height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    // Uses unit scale, so scaling the object doesn't distort the view.
    return Matrix4x4::TRS(t.position(), t.rotation(), Vector3::one()).inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    if (m_orthographic) {
        const float halfHeight = m_orthographicSize;
        // Size 5 with aspect 1.6 spans -8 to 8 across and -5 to 5 up.
        const float halfWidth = halfHeight * aspect();
        return Matrix4x4::Ortho(-halfWidth, halfWidth, -halfHeight, halfHeight, m_near, m_far);
    }
    return Matrix4x4::Perspective(m_fieldOfView, aspect(), m_near, m_far);
}

// Divides by the half size of the view at the point's depth, then maps -1..1 to 0..1. With a 60
// degree field and z = 10 the half height is about 5.77, so y = 5.77 gives 1 and y = 0 gives 0.5.
// Behind a perspective camera z is negative and x and y come out mirrored, so callers must check
// the sign of z.
Vector3 Camera::ViewToViewport(const Vector3& view) const {
    float halfHeight = m_orthographicSize;
    if (!m_orthographic) {
        // A point exactly on the camera plane has no projection; nudge it so the result stays finite.
        const float z = std::fabs(view.z) < 1e-7f ? std::copysign(1e-7f, view.z) : view.z;
        halfHeight = z * std::tan(m_fieldOfView * 0.5f * Mathf::Deg2Rad);
    }
    const float halfWidth = halfHeight * aspect();
    return {view.x / halfWidth * 0.5f + 0.5f, view.y / halfHeight * 0.5f + 0.5f, view.z};
}

Vector3 Camera::ViewportToView(const Vector3& viewport) const {
    float halfHeight = m_orthographicSize;
    // In perspective the view shrinks with depth, so z = 0 puts each viewport point at the camera
    // itself.
    if (!m_orthographic) halfHeight = viewport.z * std::tan(m_fieldOfView * 0.5f * Mathf::Deg2Rad);
    const float halfWidth = halfHeight * aspect();
    return {(viewport.x * 2.0f - 1.0f) * halfWidth, (viewport.y * 2.0f - 1.0f) * halfHeight, viewport.z};
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Transform& t = transform();
    // Undoes position and rotation but not scale, in line with worldToCameraMatrix.
    const Vector3 view = Quaternion::Inverse(t.rotation()) * (world - t.position());
    return ViewToViewport(view);
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    const Transform& t = transform();
    return t.position() + t.rotation() * ViewportToView(viewport);
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const {
    const ViewportRect pixels = pixelRect();
    // An empty rect is treated as one pixel wide to avoid dividing by zero.
    const float w = pixels.width != 0.0f ? pixels.width : 1.0f;
    const float h = pixels.height != 0.0f ? pixels.height : 1.0f;
    return {(screen.x - pixels.x) / w, (screen.y - pixels.y) / h, screen.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& viewport) const {
    const ViewportRect pixels = pixelRect();
    return {pixels.x + viewport.x * pixels.width, pixels.y + viewport.y * pixels.height, viewport.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    const Transform& t = transform();
    const Vector3 onNear = ViewportToWorldPoint({viewport.x, viewport.y, m_near});
    // Orthographic rays are parallel and differ only in origin; perspective rays fan out from the
    // camera position.
    if (m_orthographic) return Ray(onNear, t.forward());
    const Vector3 direction = onNear - t.position();
    // With the near plane at 0 the near point is the camera position and gives no direction, so
    // the forward axis stands in.
    return Ray(onNear, direction.sqrMagnitude() > 0.0f ? direction : t.forward());
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

}  // namespace engine
