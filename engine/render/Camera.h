#pragma once
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "engine/render/Ray.h"
#include "engine/render/ViewportRect.h"
#include "engine/scene/Behaviour.h"

namespace engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };
const char* ToString(CameraClearFlags flags);

/// A view into the world. The camera looks along its transform's +z with +y up; scale is ignored.
/// Screen points are pixels from the bottom-left corner of the screen with z = metres along the camera's
/// forward axis; viewport points are the same in 0..1 of the camera's rect.
class Camera : public Behaviour {
public:
    /// The first enabled camera on an active object tagged "MainCamera", in hierarchy order; null if none.
    static Camera* main();
    /// The camera the render backend is drawing right now; outside drawing, the main camera.
    static Camera* current();
    /// Every enabled camera on an active object, by ascending depth (ties in the order they were enabled).
    static std::vector<Camera*> allCameras();
    static int allCamerasCount();

    /// Vertical field of view in degrees (perspective only), clamped to [1e-5, 179].
    float fieldOfView() const { return m_fieldOfView; }
    void setFieldOfView(float degrees);
    float nearClipPlane() const { return m_near; }
    void setNearClipPlane(float metres) { m_near = metres; }
    float farClipPlane() const { return m_far; }
    void setFarClipPlane(float metres) { m_far = metres; }
    /// Draw order: higher depth draws later (on top).
    float depth() const { return m_depth; }
    void setDepth(float depth) { m_depth = depth; }
    /// Width / height; follows the pixel rect unless set (ResetAspect goes back to following it).
    float aspect() const;
    void setAspect(float aspect) { m_aspect = aspect; }
    void ResetAspect() { m_aspect = 0.0f; }
    /// Normalised viewport rectangle on the screen (default the whole screen).
    const ViewportRect& rect() const { return m_rect; }
    void setRect(const ViewportRect& rect) { m_rect = rect; }
    /// The rect in pixels of the world's screen.
    ViewportRect pixelRect() const;
    void setPixelRect(const ViewportRect& pixels);
    int pixelWidth() const;
    int pixelHeight() const;
    CameraClearFlags clearFlags() const { return m_clearFlags; }
    void setClearFlags(CameraClearFlags flags) { m_clearFlags = flags; }
    const Color& backgroundColor() const { return m_background; }
    void setBackgroundColor(const Color& color) { m_background = color; }
    /// Layer bits this camera draws (all by default).
    int cullingMask() const { return m_cullingMask; }
    void setCullingMask(int mask) { m_cullingMask = mask; }
    bool orthographic() const { return m_orthographic; }
    void setOrthographic(bool value) { m_orthographic = value; }
    /// Half the view height in metres (orthographic only).
    float orthographicSize() const { return m_orthographicSize; }
    void setOrthographicSize(float metres) { m_orthographicSize = metres; }

    /// World to view space (+z forward, y up, metres).
    Matrix4x4 worldToCameraMatrix() const;
    /// View space to OpenGL clip space (see Matrix4x4::Perspective).
    Matrix4x4 projectionMatrix() const;

    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    /// Ray from the near plane through the viewport point (z ignored).
    Ray ViewportPointToRay(const Vector3& viewport) const;
    /// Ray from the near plane through the screen pixel (z ignored).
    Ray ScreenPointToRay(const Vector3& screen) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    /// View space to viewport for a view-space point (perspective divides by z).
    Vector3 ViewToViewport(const Vector3& view) const;
    Vector3 ViewportToView(const Vector3& viewport) const;

    float m_fieldOfView = 60.0f;
    float m_near = 0.3f;
    float m_far = 1000.0f;
    float m_depth = 0.0f;
    float m_aspect = 0.0f;  // 0: follow the pixel rect
    ViewportRect m_rect;
    CameraClearFlags m_clearFlags = CameraClearFlags::Skybox;
    Color m_background{0.19f, 0.30f, 0.47f, 0.0f};
    int m_cullingMask = -1;
    bool m_orthographic = false;
    float m_orthographicSize = 5.0f;
};

}  // namespace engine
