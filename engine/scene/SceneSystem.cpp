/*
 * Loads scenes by running registered builder functions, with at most one request pending.
 * RequestLoad and RequestLoadAsync just record a name; ProcessPendingLoad picks it up at the end
 * of a frame and hands it to LoadNow. LoadNow destroys the active scene's objects, tells the
 * unloaded listeners and the world's systems, swaps in a fresh Scene, runs the builder and then
 * tells the loaded listeners. The kept scene's roots are not part of that unload. SceneManager
 * forwards to the current world's instance.
 */
#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {

// Both scenes exist from construction on, so activeScene and keptScene can dereference their
// pointers before any load.
SceneSystem::SceneSystem(World& world)
        : m_world(world), m_active(std::make_unique<Scene>("")), m_kept(std::make_unique<Scene>("DontDestroyOnLoad")) {}

SceneSystem::~SceneSystem() = default;

void SceneSystem::Register(const std::string& name, SceneBuilder builder) {
    if (name.empty() || !builder) {
        Debug::LogError("A scene needs a name and a builder");
        return;
    }
    // Registering a name again replaces its builder.
    m_builders[name] = std::move(builder);
}

bool SceneSystem::Has(const std::string& name) const { return m_builders.count(name) > 0; }

std::vector<std::string> SceneSystem::registeredNames() const {
    std::vector<std::string> names;
    for (const auto& [name, builder] : m_builders) names.push_back(name);
    return names;
}

bool SceneSystem::RequestLoad(const std::string& name) {
    if (!Has(name)) {
        Debug::LogError("Scene '" + name + "' is not registered and cannot be loaded");
        return false;
    }
    m_pendingName = name;
    // The latest request wins. Without an operation attached, the load does not wait for a further
    // frame.
    m_pendingAsync.reset();
    return true;
}

std::shared_ptr<AsyncOperation> SceneSystem::RequestLoadAsync(const std::string& name) {
    auto operation = std::make_shared<AsyncOperation>();
    if (!Has(name)) {
        Debug::LogError("Scene '" + name + "' is not registered and cannot be loaded");
        // An unknown name still yields an operation, already done and at progress 0, so the caller
        // need not test for null.
        operation->isDone = true;
        return operation;
    }
    m_pendingName = name;
    m_pendingAsync = operation;
    // Asked between frames, the request belongs to the coming frame.
    m_asyncRequestFrame = m_world.time().frameCount + (m_world.inFrame() ? 0 : 1);
    return operation;
}

void SceneSystem::ProcessPendingLoad() {
    if (m_pendingName.empty()) return;
    if (m_pendingAsync) {
        // An asynchronous load shows progress for at least one frame before it completes.
        if (m_world.time().frameCount <= m_asyncRequestFrame || !m_pendingAsync->allowSceneActivation) {
            // A request made during frame 10 is held here at the end of frame 10, because 10 <=
            // 10, and loads at the end of frame 11. With allowSceneActivation false it stays at
            // 0.9 until the flag is set.
            m_pendingAsync->progress = 0.9f;
            return;
        }
    }
    // The request is taken out before the load starts. A load asked for by a hook, builder or
    // listener during LoadNow therefore stays pending for a later call instead of being wiped.
    std::string name = std::move(m_pendingName);
    m_pendingName.clear();
    std::shared_ptr<AsyncOperation> operation = std::move(m_pendingAsync);
    LoadNow(name);
    if (operation) {
        operation->progress = 1.0f;
        operation->isDone = true;
        // Iterates over a copy, so a callback may add to the operation's list while the loop runs.
        auto callbacks = operation->completed;
        for (auto& callback : callbacks)
            if (callback) callback();
    }
}

bool SceneSystem::LoadNow(const std::string& name) {
    auto it = m_builders.find(name);
    if (it == m_builders.end()) {
        Debug::LogError("Scene '" + name + "' is not registered and cannot be loaded");
        return false;
    }
    // Copied because hooks or the builder itself may register the same name again, which would
    // replace the function while it is in use.
    SceneBuilder builder = it->second;

    // Unload: every object of the active scene is disabled, then destroyed.
    const std::string oldName = m_active->name();
    std::vector<GameObject*> roots = m_active->m_roots;
    if (!roots.empty()) m_world.DestroyNow(roots, {});
    // Objects created by the unload hooks themselves do not survive either.
    for (int round = 0; round < 4 && !m_active->m_roots.empty(); ++round) m_world.DestroyNow(m_active->m_roots, {});
    // Listeners and systems hear of the unload while m_active is still the old scene object.
    for (size_t i = 0; i < m_unloadedListeners.size(); ++i) m_unloadedListeners[i].second(oldName);
    for (size_t i = 0; i < m_world.m_systems.size(); ++i) m_world.m_systems[i]->OnSceneUnloaded();

    // The old Scene object is freed here, so a reference from activeScene must not be held across
    // a load. The swap comes before the builder runs so that new objects land in the new scene.
    m_active = std::make_unique<Scene>(name);
    m_world.time().levelLoadTime = m_world.time().time;
    m_world.BeginConstruction();
    builder(m_world);
    m_world.EndConstruction();

    // Works on a copy, so listeners may add or remove entries. One removed by an earlier listener
    // is still called this time.
    auto listeners = m_loadedListeners;
    for (auto& [id, listener] : listeners) listener(*m_active);
    return true;
}

int SceneSystem::AddSceneLoadedListener(std::function<void(Scene&)> listener) {
    // Both listener lists draw from the same counter, so an id is not shared between them: a
    // loaded listener may get 1 and the next unloaded listener 2.
    m_loadedListeners.emplace_back(m_nextListenerId, std::move(listener));
    return m_nextListenerId++;
}

void SceneSystem::RemoveSceneLoadedListener(int id) {
    m_loadedListeners.erase(std::remove_if(m_loadedListeners.begin(), m_loadedListeners.end(),
                                           [&](const auto& entry) { return entry.first == id; }),
                            m_loadedListeners.end());
}

int SceneSystem::AddSceneUnloadedListener(std::function<void(const std::string&)> listener) {
    m_unloadedListeners.emplace_back(m_nextListenerId, std::move(listener));
    return m_nextListenerId++;
}

void SceneSystem::RemoveSceneUnloadedListener(int id) {
    m_unloadedListeners.erase(std::remove_if(m_unloadedListeners.begin(), m_unloadedListeners.end(),
                                             [&](const auto& entry) { return entry.first == id; }),
                              m_unloadedListeners.end());
}

// The scene does not change during this call; GetActiveScene keeps returning the old one until the
// pending load is processed.
bool SceneManager::LoadScene(const std::string& name) { return World::current().scenes().RequestLoad(name); }
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    return World::current().scenes().RequestLoadAsync(name);
}
Scene& SceneManager::GetActiveScene() { return World::current().scenes().activeScene(); }
std::string SceneManager::activeSceneName() { return World::current().scenes().activeScene().name(); }

}  // namespace engine
