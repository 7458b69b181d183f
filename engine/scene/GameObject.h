#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/scene/Component.h"

namespace engine {

class Transform;
class Scene;

/// A named object in a scene: tag, layer, active flag, a transform and ordered components.
class GameObject final : public Object {
public:
    /// Creates an object at the root of the current world's active scene.
    static GameObject& Create(std::string name = "GameObject");
    ~GameObject() override;

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void setTag(std::string tag) { m_tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }
    int layer() const { return m_layer; }
    void setLayer(int layer);

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    Transform& transform() const { return *m_transform; }
    /// The scene the object's root belongs to.
    Scene* scene() const;

    /// Adds a component. Its Awake runs now when the object is active (or when construction ends).
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : m_components)
            if (!c->isDestroying())
                if (auto* found = dynamic_cast<T*>(c.get())) return found;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : m_components)
            if (!c->isDestroying())
                if (auto* found = dynamic_cast<T*>(c.get())) out.push_back(found);
        return out;
    }
    /// This object, then its descendants depth-first in child order; inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* result = nullptr;
        VisitTree(includeInactive, [&](const GameObject& o) {
            result = o.GetComponent<T>();
            return result == nullptr;
        });
        return result;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitTree(includeInactive, [&](const GameObject& o) {
            for (T* c : o.GetComponents<T>()) out.push_back(c);
            return true;
        });
        return out;
    }
    /// This object, then its ancestors.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const GameObject* o = this; o; o = o->ParentObject())
            if (includeInactive || o->activeInHierarchy())
                if (T* found = o->GetComponent<T>()) return found;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInParent(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const GameObject* o = this; o; o = o->ParentObject())
            if (includeInactive || o->activeInHierarchy())
                for (T* c : o->GetComponents<T>()) out.push_back(c);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

    /// First active object with this name, in hierarchy order; "a/b" walks a path from a root. Objects being
    /// destroyed are skipped.
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    GameObject* ParentObject() const;
    /// Pre-order walk of this object and its descendants; `visit` returns false to stop.
    template <class F>
    bool VisitTree(bool includeInactive, F&& visit) const;

private:
    friend class World;
    friend class SceneSystem;
    friend class Transform;
    friend void DontDestroyOnLoad(GameObject& object);
    explicit GameObject(std::string name);
    void Attach(std::unique_ptr<Component> component);
    void RemoveComponent(Component* component);

    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    Transform* m_transform = nullptr;
    Scene* m_scene = nullptr;  // for roots
    size_t m_worldIndex = 0;
    std::vector<std::unique_ptr<Component>> m_components;
};

/// Destroys an object (and its children) or a component at the end of the frame, after `delay` seconds.
void Destroy(Object* target, float delay = 0.0f);
inline void Destroy(Object& target, float delay = 0.0f) { Destroy(&target, delay); }
/// Keeps a root object (or the root of the given object) across scene loads.
void DontDestroyOnLoad(GameObject& object);

/// First component of type T in hierarchy order across loaded scenes (active objects and enabled or
/// disabled components; inactive objects only when asked).
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    T* result = nullptr;
    World::current().ForEachObject([&](GameObject& o) {
        if (!includeInactive && !o.activeInHierarchy()) return true;
        result = o.GetComponent<T>();
        return result == nullptr;
    });
    return result;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    World::current().ForEachObject([&](GameObject& o) {
        if (includeInactive || o.activeInHierarchy())
            for (T* c : o.GetComponents<T>()) out.push_back(c);
        return true;
    });
    return out;
}

}  // namespace engine

#include "engine/scene/Transform.h"

namespace engine {

template <class F>
bool GameObject::VisitTree(bool includeInactive, F&& visit) const {
    if (!includeInactive && !activeInHierarchy()) return true;
    if (!visit(*this)) return false;
    const Transform& t = transform();
    for (int i = 0; i < t.childCount(); ++i)
        if (!t.GetChild(i)->gameObject().VisitTree(includeInactive, visit)) return false;
    return true;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject().GetComponent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
    return gameObject().GetComponents<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject().GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject().GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return gameObject().GetComponentInParent<T>(includeInactive);
}

}  // namespace engine
