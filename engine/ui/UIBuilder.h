#pragma once
#include <string>

namespace engine {

class GameObject;
class Transform;
class RectTransform;

/// Small helpers for code that builds interface trees (templates, scene builders, tests).
namespace UIBuilder {

/// An object with a RectTransform, under `parent` (at the scene root when null).
GameObject& CreateElement(std::string name, Transform* parent = nullptr);
/// A root canvas object covering the screen, drawn at `sortingOrder`.
GameObject& CreateCanvas(std::string name, int sortingOrder = 0);
/// The object's RectTransform, added when missing.
RectTransform& RectOf(GameObject& object);

}  // namespace UIBuilder

}  // namespace engine
