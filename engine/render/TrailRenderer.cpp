/*
 * Records an object's path as timed points, oldest first, and answers queries about them. Advance
 * stores the current time, drops expired points, may add one, then checks for self-destruction.
 * GetAge measures against that stored time, so ages grow only when Advance runs.
 */
#include "engine/render/TrailRenderer.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

Vector3 TrailRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return Vector3::zero();
    return m_points[static_cast<size_t>(index)].position;
}

float TrailRenderer::GetAge(int index) const {
    if (index < 0 || index >= positionCount()) return 0.0f;
    return static_cast<float>(m_now - m_points[static_cast<size_t>(index)].born);
}

Bounds TrailRenderer::bounds() const {
    if (m_points.empty()) return Bounds(transform().position(), Vector3::zero());
    Bounds out(m_points.front().position, Vector3::zero());
    for (const Point& p : m_points) out.Encapsulate(p.position);
    out.Expand(std::max(m_startWidth, m_endWidth));
    return out;
}

void TrailRenderer::Advance(double now) {
    m_now = now;
    // With now 12 and m_time 5, points born before 7 go; one born exactly at 7 stays.
    const double oldest = now - m_time;
    m_points.erase(std::remove_if(m_points.begin(), m_points.end(), [&](const Point& p) { return p.born < oldest; }),
                   m_points.end());
    if (m_emitting && m_time > 0.0f) {
        const Vector3 position = transform().position();
        // Measured from the last stored point, so slow movement adds up: at 0.04 per frame in a
        // straight line, the default 0.1 is reached on the third frame.
        if (m_points.empty() || Vector3::Distance(m_points.back().position, position) >= m_minVertexDistance)
            m_points.push_back({position, now});
    }
    // While emitting with a positive m_time, an emptied list gets a new point above, so
    // destruction needs emitting off or m_time 0.
    if (!m_points.empty())
        m_hadPoints = true;
    else if (m_autodestruct && m_hadPoints && !gameObject().isDestroying())
        Destroy(gameObject());
}

}  // namespace engine
