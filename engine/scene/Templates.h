#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class World;
class GameObject;
class Transform;

/// Builds a template's whole object tree with its authored values and returns the root.
using TemplateBuilder = std::function<GameObject&(World&)>;

/// Named object templates of a world; networked instantiation resolves names here too.
class TemplateRegistry {
public:
    void Register(const std::string& name, TemplateBuilder builder);
    bool Has(std::string_view name) const;
    std::vector<std::string> names() const;
    const TemplateBuilder* Find(std::string_view name) const;

private:
    std::map<std::string, TemplateBuilder, std::less<>> m_builders;
};

/// Builds the named template at a position and rotation (optionally under a parent). `beforeAwake` runs
/// after the tree is built and placed but before any creation hook. Null (with an error) for unknown names.
GameObject* Instantiate(std::string_view templateName, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr, const std::function<void(GameObject&)>& beforeAwake = {});
GameObject* Instantiate(std::string_view templateName);

}  // namespace engine
