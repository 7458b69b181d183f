/*
 * Implements active state, component ownership, lookup by name, path or tag, and the move to the
 * kept scene. The hierarchy itself is held by the transforms, so questions about activity and
 * scene are answered by climbing through ParentObject. Lifecycle effects are left to the world,
 * which is notified once the local state is up to date. The Component accessors at the end forward
 * to the owning object.
 */
#include "engine/scene/GameObject.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/Ref.h"
#include "engine/scene/Scene.h"

namespace engine {

GameObject::GameObject(std::string name) : m_name(std::move(name)) {}
GameObject::~GameObject() = default;

GameObject& GameObject::Create(std::string name) { return World::current().CreateGameObject(std::move(name)); }

void GameObject::setLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Debug::LogError(fmt::format("Layer {} for '{}' is outside 0..31", layer, m_name));
        return;
    }
    m_layer = layer;
}

GameObject* GameObject::ParentObject() const {
    // An object whose transform is not set yet counts as a root.
    Transform* parent = m_transform ? m_transform->parent() : nullptr;
    return parent ? &parent->gameObject() : nullptr;
}

bool GameObject::activeInHierarchy() const {
    // Nothing is cached: one inactive ancestor at any height makes the whole branch below it
    // inactive.
    for (const GameObject* o = this; o; o = o->ParentObject())
        if (!o->m_activeSelf) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active) return;
    // Under an inactive ancestor the object stays inactive either way, so just the flag is stored
    // and no notification goes out. The stored flag takes effect once the ancestors become active.
    const bool parentActive = !ParentObject() || ParentObject()->activeInHierarchy();
    m_activeSelf = active;
    if (parentActive) world().NotifyActiveChanged(*this);
}

Scene* GameObject::scene() const {
    const GameObject* root = this;
    while (GameObject* parent = root->ParentObject()) root = parent;
    // Only the root's m_scene counts; the field of an object below a root is not consulted.
    return root->m_scene;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    // The reference outlives the move below because the component stays at its heap address.
    // World, owner and handle are set before the notification, since that may run hooks which use
    // them.
    Component& ref = *component;
    ref.m_world = m_world;
    ref.m_gameObject = this;
    ref.m_handle = m_world->handles().Add(&ref);
    m_components.push_back(std::move(component));
    m_world->NotifyComponentAdded(ref);
}

void GameObject::RemoveComponent(Component* component) {
    auto it = std::find_if(m_components.begin(), m_components.end(),
                           [&](const std::unique_ptr<Component>& c) { return c.get() == component; });
    if (it == m_components.end()) return;
    // Ownership is taken out first, so the component's destructor runs at the end of this
    // function, when m_components is already consistent again.
    std::unique_ptr<Component> doomed = std::move(*it);
    m_components.erase(it);
}

namespace {
bool Searchable(const GameObject& o) {
    // An object also counts as being destroyed when one of its ancestors is.
    for (const GameObject* p = &o; p; p = p->ParentObject())
        if (p->isDestroying()) return false;
    return o.activeInHierarchy();
}
}  // namespace

GameObject* GameObject::Find(std::string_view nameOrPath) {
    World& world = World::current();
    const size_t slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        std::string_view first = nameOrPath.substr(0, slash);
        std::string_view rest = nameOrPath.substr(slash + 1);
        if (first.empty()) {  // "/a/b": from a root
            return Find(rest);
        }
        // Roots may share a name, so a failed walk goes on to the next one. For "a/b/c" the root
        // must be named "a", and Transform::Find then resolves "b/c" below it.
        for (GameObject* root : world.AllRoots()) {
            if (root->name() != first || !Searchable(*root)) continue;
            Transform* found = root->transform().Find(rest);
            if (found && Searchable(found->gameObject())) return &found->gameObject();
        }
        return nullptr;
    }
    GameObject* result = nullptr;
    // Returning false once a result is set ends the walk, so the first match is the one kept.
    world.ForEachObject([&](GameObject& o) {
        if (o.name() == nameOrPath && Searchable(o)) result = &o;
        return result == nullptr;
    });
    return result;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    GameObject* result = nullptr;
    World::current().ForEachObject([&](GameObject& o) {
        if (o.tag() == tag && Searchable(o)) result = &o;
        return result == nullptr;
    });
    return result;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    World::current().ForEachObject([&](GameObject& o) {
        if (o.tag() == tag && Searchable(o)) out.push_back(&o);
        return true;
    });
    return out;
}

void Destroy(Object* target, float delay) {
    if (!target) return;
    target->world().Destroy(target, delay);
}

void DontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    while (GameObject* parent = root->ParentObject()) root = parent;
    if (root != &object)
        Debug::LogWarning("DontDestroyOnLoad only works for root objects; keeping the root of '" + object.name() + "'");
    World& world = object.world();
    Scene& kept = world.scenes().keptScene();
    // Already kept: going on would list the root a second time.
    if (root->m_scene == &kept) return;
    // The root leaves its old list before it joins the kept one. LoadNow takes the objects to
    // destroy from the active scene's list, which is why a root moved here survives a load.
    world.RemoveRoot(*root);
    root->m_scene = &kept;
    kept.m_roots.push_back(root);
}

// ---- Component

Transform& Component::transform() const { return m_gameObject->transform(); }
const std::string& Component::name() const { return m_gameObject->name(); }
const std::string& Component::tag() const { return m_gameObject->tag(); }
bool Component::CompareTag(std::string_view tag) const { return m_gameObject->CompareTag(tag); }

}  // namespace engine
