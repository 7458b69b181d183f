#pragma once
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class World;

/// How a canvas is drawn. The interface is drawn flat over the 3D view.
enum class RenderMode { ScreenSpaceOverlay };
const char* ToString(RenderMode mode);

/// The root of a drawn interface tree. Root canvases cover the whole screen and are drawn in ascending
/// `sortingOrder` (ties: hierarchy order); a canvas below another canvas is an ordinary element of it.
class Canvas final : public Behaviour {
public:
    int sortingOrder() const { return m_sortingOrder; }
    void setSortingOrder(int value) { m_sortingOrder = value; }
    RenderMode renderMode() const { return m_renderMode; }
    void setRenderMode(RenderMode value) { m_renderMode = value; }
    /// Screen pixels per canvas unit when no CanvasScaler decides it.
    float scaleFactor() const { return m_scaleFactor; }
    /// Non-positive or non-finite values are refused with a warning.
    void setScaleFactor(float value);

    /// The scale in use: the CanvasScaler's on this object when there is one, else `scaleFactor`.
    float effectiveScaleFactor() const;
    /// True when no canvas sits above this one.
    bool isRootCanvas() const;
    /// The topmost canvas of this canvas's chain (itself when it is a root).
    Canvas* rootCanvas();

private:
    int m_sortingOrder = 0;
    RenderMode m_renderMode = RenderMode::ScreenSpaceOverlay;
    float m_scaleFactor = 1.0f;
};

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
const char* ToString(ScaleMode mode);

/// Chooses a canvas's scale factor: a constant, or one that keeps a layout authored for a reference
/// resolution the same relative size on every screen.
class CanvasScaler final : public Component {
public:
    ScaleMode uiScaleMode() const { return m_mode; }
    void setUiScaleMode(ScaleMode value) { m_mode = value; }
    /// Used in ConstantPixelSize mode.
    float scaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(float value) { m_scaleFactor = value; }
    /// Pixels; the layout's authored screen size (ScaleWithScreenSize).
    const Vector2& referenceResolution() const { return m_referenceResolution; }
    void setReferenceResolution(Vector2 value) { m_referenceResolution = value; }
    /// 0 follows the width, 1 the height, between them a geometric blend.
    float matchWidthOrHeight() const { return m_match; }
    void setMatchWidthOrHeight(float value) { m_match = value; }

    /// The scale factor for a screen of this many pixels; 1 for degenerate inputs.
    float ComputeScaleFactor(float screenWidth, float screenHeight) const;

private:
    ScaleMode m_mode = ScaleMode::ConstantPixelSize;
    float m_scaleFactor = 1.0f;
    Vector2 m_referenceResolution{800.0f, 600.0f};
    float m_match = 0.0f;
};

/// The root canvases of the current world's active objects in drawing order.
std::vector<Canvas*> SortedRootCanvases();

}  // namespace engine
