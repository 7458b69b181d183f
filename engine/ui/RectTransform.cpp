/*
 * Resolves an element's anchors, pivot, offset and size into a screen rectangle. ComputeFrame does
 * the work for GetWorldRect, rectSize and pixelScale: it climbs to the root canvas collecting
 * elements, then works back down, each rectangle serving as the parent of the next. Nothing is
 * cached, so each call walks the chain again and sees the latest values.
 */
#include "engine/ui/RectTransform.h"

#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScreenSize.h"

namespace engine {

void RectTransform::Stretch() {
    m_anchorMin = Vector2::zero();
    m_anchorMax = Vector2::one();
    m_anchoredPosition = Vector2::zero();
    m_sizeDelta = Vector2::zero();
}

RectTransform* RectTransform::parentRect() const {
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (auto* rect = t->gameObject().GetComponent<RectTransform>()) return rect;
    return nullptr;
}

Canvas* RectTransform::canvas() const { return gameObject().GetComponentInParent<Canvas>(true); }

RectTransform::Frame RectTransform::ComputeFrame() const {
    const Vector2 screen = ScreenSizeOf(world());
    const UIRect screenRect(0.0f, 0.0f, screen.x, screen.y);

    // The chain from this element up to the element that carries the root canvas (or the topmost one).
    std::vector<const RectTransform*> chain;
    Frame frame{screenRect, 1.0f};
    for (const Transform* t = &transform(); t; t = t->parent()) {
        const GameObject& object = t->gameObject();
        const Canvas* canvas = object.GetComponent<Canvas>();
        // Tested before the RectTransform, so the root canvas's own rectangle is left out and the
        // screen stands in for it. A nested canvas does not end the climb.
        if (canvas && canvas->isRootCanvas()) {
            frame.scale = canvas->effectiveScaleFactor();
            break;
        }
        if (const auto* r = object.GetComponent<RectTransform>()) chain.push_back(r);
    }
    // Runs from the topmost element down, since each needs its parent's finished rectangle. On one
    // axis, with a parent from 0 to 1000, scale 2, anchors and pivot 0.5, size delta 100 and
    // position 10: size 200, pivot at 520, so the element spans 420 to 620.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const RectTransform& r = **it;
        const Vector2 parentMin = frame.rect.min();
        const Vector2 parentSize = frame.rect.size();
        const Vector2 cornerMin = parentMin + Vector2::Scale(parentSize, r.m_anchorMin);
        const Vector2 cornerMax = parentMin + Vector2::Scale(parentSize, r.m_anchorMax);
        const Vector2 size = (cornerMax - cornerMin) + r.m_sizeDelta * frame.scale;
        const Vector2 reference = cornerMin + Vector2::Scale(cornerMax - cornerMin, r.m_pivot);
        const Vector2 pivotPoint = reference + r.m_anchoredPosition * frame.scale;
        const Vector2 min = pivotPoint - Vector2::Scale(size, r.m_pivot);
        frame.rect = UIRect(min.x, min.y, size.x, size.y);
    }
    return frame;
}

UIRect RectTransform::GetWorldRect() const { return ComputeFrame().rect; }

Vector2 RectTransform::rectSize() const {
    const Frame frame = ComputeFrame();
    // Back from pixels to canvas units: 200 pixels at scale 2 are 100 units.
    return frame.rect.size() / frame.scale;
}

float RectTransform::pixelScale() const { return ComputeFrame().scale; }

}  // namespace engine
