/*
 * Builds interface objects that carry a RectTransform. CreateCanvas goes through CreateElement
 * without a parent, then stretches the rectangle and adds the Canvas; RectOf returns the existing
 * component or adds one.
 */
#include "engine/ui/UIBuilder.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

GameObject& UIBuilder::CreateElement(std::string name, Transform* parent) {
    GameObject& object = GameObject::Create(std::move(name));
    object.AddComponent<RectTransform>();
    if (parent) object.transform().SetParent(parent, false);
    return object;
}

GameObject& UIBuilder::CreateCanvas(std::string name, int sortingOrder) {
    GameObject& object = CreateElement(std::move(name));
    // CreateElement has just added this component, so the pointer is used without a check.
    object.GetComponent<RectTransform>()->Stretch();
    object.AddComponent<Canvas>().setSortingOrder(sortingOrder);
    return object;
}

RectTransform& UIBuilder::RectOf(GameObject& object) {
    if (auto* rect = object.GetComponent<RectTransform>()) return *rect;
    return object.AddComponent<RectTransform>();
}

}  // namespace engine
