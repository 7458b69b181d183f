/*
 * Keeps named builders for object trees and creates instances from them in the current world.
 * Instantiate looks up the builder, runs it inside a construction scope, places the root, and
 * closes the scope so that the creation hooks see the final placement.
 */
#include "engine/scene/Templates.h"

#include "engine/core/Debug.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/scene/GameObject.h"

namespace engine {

void TemplateRegistry::Register(const std::string& name, TemplateBuilder builder) {
    if (name.empty() || !builder) {
        Debug::LogError("A template needs a name and a builder");
        return;
    }
    m_builders[name] = std::move(builder);
}

bool TemplateRegistry::Has(std::string_view name) const { return m_builders.find(name) != m_builders.end(); }

std::vector<std::string> TemplateRegistry::names() const {
    std::vector<std::string> out;
    for (const auto& [name, builder] : m_builders) out.push_back(name);
    return out;
}

const TemplateBuilder* TemplateRegistry::Find(std::string_view name) const {
    auto it = m_builders.find(name);
    // Points into the map entry, so registering the same name again changes the function behind
    // the pointer.
    return it == m_builders.end() ? nullptr : &it->second;
}

GameObject* Instantiate(std::string_view templateName, const Vector3& position, const Quaternion& rotation,
                        Transform* parent, const std::function<void(GameObject&)>& beforeAwake) {
    World& world = World::current();
    const TemplateBuilder* builder = world.templates().Find(templateName);
    if (!builder) {
        Debug::LogError("Template '" + std::string(templateName) + "' is not registered");
        return nullptr;
    }
    TemplateBuilder build = *builder;  // registration inside the builder must not invalidate it
    world.BeginConstruction();
    GameObject& root = build(world);
    // Creation hooks run by EndConstruction may destroy the root, so the result is read back
    // through the Ref.
    Ref<GameObject> alive(root);
    // Parenting comes before placement because position and rotation are world values. Under an
    // unrotated, unscaled parent at x = 10, position x = 12 is stored as local x = 2.
    if (parent) root.transform().SetParent(parent, false);
    root.transform().SetPositionAndRotation(position, rotation);
    if (beforeAwake) beforeAwake(root);
    world.EndConstruction();
    return alive.get();
}

GameObject* Instantiate(std::string_view templateName) {
    // The origin and identity rotation replace whatever the builder set on the root; its scale is
    // kept.
    return Instantiate(templateName, Vector3::zero(), Quaternion::identity(), nullptr, {});
}

}  // namespace engine
