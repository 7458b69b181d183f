#pragma once
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Renderer.h"

namespace engine {

/// A ribbon left behind a moving object: each frame (Render phase) the transform's position is added when
/// it moved at least minVertexDistance from the last point, and points older than `time` seconds go.
class TrailRenderer : public Renderer {
public:
    /// Lifetime of a point in seconds.
    float time() const { return m_time; }
    void setTime(float seconds) { m_time = seconds < 0.0f ? 0.0f : seconds; }
    float minVertexDistance() const { return m_minVertexDistance; }
    void setMinVertexDistance(float metres) { m_minVertexDistance = metres; }
    /// While false no new points are added (existing ones still age out).
    bool emitting() const { return m_emitting; }
    void setEmitting(bool value) { m_emitting = value; }
    /// Destroys the object once the trail had points and all of them aged out.
    bool autodestruct() const { return m_autodestruct; }
    void setAutodestruct(bool value) { m_autodestruct = value; }
    float startWidth() const { return m_startWidth; }
    void setStartWidth(float metres) { m_startWidth = metres; }
    float endWidth() const { return m_endWidth; }
    void setEndWidth(float metres) { m_endWidth = metres; }
    const Color& startColor() const { return m_startColor; }
    void setStartColor(const Color& color) { m_startColor = color; }
    const Color& endColor() const { return m_endColor; }
    void setEndColor(const Color& color) { m_endColor = color; }

    int positionCount() const { return static_cast<int>(m_points.size()); }
    /// World position of point i (0 is the oldest).
    Vector3 GetPosition(int index) const;
    /// Age of point i in seconds.
    float GetAge(int index) const;
    void Clear() { m_points.clear(); }

    Bounds bounds() const override;
    /// Ages the points and records the current position; called by the render system each frame.
    void Advance(double now);

private:
    struct Point {
        Vector3 position;
        double born;
    };
    std::vector<Point> m_points;
    double m_now = 0.0;
    float m_time = 5.0f;
    float m_minVertexDistance = 0.1f;
    bool m_emitting = true;
    bool m_autodestruct = false;
    bool m_hadPoints = false;
    float m_startWidth = 1.0f;
    float m_endWidth = 0.0f;
    Color m_startColor = Color::white();
    Color m_endColor{1.0f, 1.0f, 1.0f, 0.0f};
};

}  // namespace engine
