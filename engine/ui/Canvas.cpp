/*
 * Works out how large a canvas is drawn and which canvases are drawn, in what order. The scale
 * comes from a CanvasScaler on the same object, fed with the world's screen size, or else from the
 * canvas's own factor. Root status is found by walking the parent transforms on each call, so
 * reparenting needs no bookkeeping here.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Debug.h"
#include "engine/math/Mathf.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/ScreenSize.h"

namespace engine {

const char* ToString(RenderMode mode) {
    switch (mode) {
    case RenderMode::ScreenSpaceOverlay: return "ScreenSpaceOverlay";
    }
    return "?";
}

const char* ToString(ScaleMode mode) {
    switch (mode) {
    case ScaleMode::ConstantPixelSize: return "ConstantPixelSize";
    case ScaleMode::ScaleWithScreenSize: return "ScaleWithScreenSize";
    }
    return "?";
}

void Canvas::setScaleFactor(float value) {
    // NaN compares false with `<= 0`, so the finite test is needed to keep it out.
    if (!std::isfinite(value) || value <= 0.0f) {
        Debug::LogWarningFormat("Canvas '{}': scale factor {} refused (must be positive)", name(), value);
        return;
    }
    m_scaleFactor = value;
}

float Canvas::effectiveScaleFactor() const {
    if (const auto* scaler = gameObject().GetComponent<CanvasScaler>()) {
        const Vector2 screen = ScreenSizeOf(world());
        return scaler->ComputeScaleFactor(screen.x, screen.y);
    }
    return m_scaleFactor;
}

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    // The walk goes on to the top without stopping, so the last canvas found, the outermost, wins.
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>()) root = c;
    return root;
}

float CanvasScaler::ComputeScaleFactor(float screenWidth, float screenHeight) const {
    float scale = m_scaleFactor;
    if (m_mode == ScaleMode::ScaleWithScreenSize) {
        const Vector2 ref = m_referenceResolution;
        // Leaves before the logarithms, which have no finite result for zero or negative ratios.
        if (ref.x <= 0.0f || ref.y <= 0.0f || screenWidth <= 0.0f || screenHeight <= 0.0f) return 1.0f;
        // Blend in log space so that halving one side and doubling the other gives 1 at match 0.5.
        const float logWidth = std::log2(screenWidth / ref.x);
        const float logHeight = std::log2(screenHeight / ref.y);
        // With reference 800x600, screen 1600x600 and match 0.5, the logs are 1 and 0, their blend
        // is 0.5 and the scale is about 1.41.
        scale = std::exp2(Mathf::Lerp(logWidth, logHeight, m_match));
    }
    // Also covers the constant mode, whose setter stores zero or negative factors unchecked.
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

std::vector<Canvas*> SortedRootCanvases() {
    std::vector<Canvas*> roots;
    for (Canvas* c : FindObjectsOfType<Canvas>())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
    // The sort must be stable, so that equal sorting orders keep the order in which the objects
    // were found.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
    return roots;
}

}  // namespace engine
