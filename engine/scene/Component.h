#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;

/// Base of everything attached to a game object. Hooks run in the order the world's lifecycle fixes:
/// Awake once (when the object is first active), OnEnable/OnDisable on each change of enabled-and-active,
/// OnDisable always before OnDestroy.
class Component : public Object {
public:
    GameObject& gameObject() const { return *m_gameObject; }
    Transform& transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;

    /// True once Awake ran.
    bool isAwake() const { return m_awoken; }
    /// True between OnEnable and OnDisable.
    bool isLive() const { return m_live; }
    /// Whether the component counts as enabled (always true for plain components).
    virtual bool isEnabledSelf() const { return true; }

protected:
    friend class World;
    friend class GameObject;
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    GameObject* m_gameObject = nullptr;
    bool m_awoken = false;
    bool m_live = false;
    bool m_destroyedHookRan = false;
};

}  // namespace engine
