#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class World;
class GameObject;
void DontDestroyOnLoad(GameObject& object);

/// A loaded scene: a name and its root objects in order.
class Scene {
public:
    explicit Scene(std::string name) : m_name(std::move(name)) {}
    const std::string& name() const { return m_name; }
    const std::vector<GameObject*>& GetRootGameObjects() const { return m_roots; }
    int rootCount() const { return static_cast<int>(m_roots.size()); }

private:
    friend class World;
    friend class SceneSystem;
    friend void DontDestroyOnLoad(GameObject& object);
    std::string m_name;
    std::vector<GameObject*> m_roots;
};

/// Progress of an asynchronous scene load; the load itself happens at the end of a frame.
struct AsyncOperation {
    float progress = 0.0f;  // 0..1
    bool isDone = false;
    bool allowSceneActivation = true;  // false holds the load at progress 0.9
    std::vector<std::function<void()>> completed;
};

/// Builds a scene's objects. Runs inside a construction scope: creation hooks run after it returns.
using SceneBuilder = std::function<void(World&)>;

/// The world's scenes: the registry of scene builders, the active scene, the objects kept across loads.
class SceneSystem {
public:
    explicit SceneSystem(World& world);
    ~SceneSystem();

    void Register(const std::string& name, SceneBuilder builder);
    bool Has(const std::string& name) const;
    std::vector<std::string> registeredNames() const;

    Scene& activeScene() { return *m_active; }
    Scene& keptScene() { return *m_kept; }

    /// Asks for a load at the end of this frame. Unknown names are refused with an error (false).
    bool RequestLoad(const std::string& name);
    /// Starts a load that completes at the end of the next frame (or later while activation is held).
    std::shared_ptr<AsyncOperation> RequestLoadAsync(const std::string& name);
    bool loadPending() const { return !m_pendingName.empty(); }
    /// Frame step 9: performs the requested load, if any.
    void ProcessPendingLoad();
    /// Unloads the active scene and builds `name` at once (start-up and tests).
    bool LoadNow(const std::string& name);

    int AddSceneLoadedListener(std::function<void(Scene&)> listener);
    void RemoveSceneLoadedListener(int id);
    int AddSceneUnloadedListener(std::function<void(const std::string&)> listener);
    void RemoveSceneUnloadedListener(int id);

private:
    World& m_world;
    std::map<std::string, SceneBuilder> m_builders;
    std::unique_ptr<Scene> m_active;
    std::unique_ptr<Scene> m_kept;
    std::string m_pendingName;
    std::shared_ptr<AsyncOperation> m_pendingAsync;
    int64_t m_asyncRequestFrame = 0;
    int m_nextListenerId = 1;
    std::vector<std::pair<int, std::function<void(Scene&)>>> m_loadedListeners;
    std::vector<std::pair<int, std::function<void(const std::string&)>>> m_unloadedListeners;
};

/// The current world's scene loading.
struct SceneManager {
    static bool LoadScene(const std::string& name);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    static Scene& GetActiveScene();
    static std::string activeSceneName();
};

}  // namespace engine
