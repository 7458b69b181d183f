#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/WorldConfig.h"
#include "engine/time/TimeState.h"

namespace spdlog {
class logger;
}

namespace engine {

class GameObject;
class Component;
class Behaviour;
class Scheduler;
class SceneSystem;
class TemplateRegistry;
class RandomGenerator;
class Transform;
class LogHistory;

/// Points in the frame where world systems (physics, navigation, network, drawing ...) take their turn.
enum class FramePhase {
    BeginFrame,      // step 1: after the clock advanced (input sampling)
    EarlyUpdate,     // step 2: network dispatch
    FixedStep,       // step 4: after FixedUpdate hooks and fixed routines (simulation, contacts)
    PreLateUpdate,   // step 6: before LateUpdate hooks (navigation agents, animators)
    PostLateUpdate,  // step 7: after LateUpdate hooks (network streams and flush)
    Render,          // step 8: drawing, before end-of-frame routines
};
const char* ToString(FramePhase phase);

/// A per-world service that takes part in the frame. Created on first use through World::System<T>().
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    /// Systems run in ascending order within a phase; ties keep creation order.
    virtual int order() const { return 0; }
    virtual void OnPhase(FramePhase phase, float deltaTime) {
        (void)phase;
        (void)deltaTime;
    }
    /// After every object of an unloaded scene was destroyed.
    virtual void OnSceneUnloaded() {}
};

/// One running application instance: its scenes, objects, clock, routines, systems and static state.
/// Several worlds may live in one process; they are stepped in turn on one thread.
class World {
public:
    explicit World(WorldConfig config = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The world being stepped (or made current by a Scope). Asserts that there is one.
    static World& current();
    static World* currentOrNull();

    /// Makes a world current for the lifetime of the scope (test set-up, app start-up).
    class Scope {
    public:
        explicit Scope(World& world);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        World* m_previous;
    };

    /// Runs one frame of `deltaTime` seconds (unscaled), in the documented frame order.
    void Tick(float deltaTime);
    /// Asks the application to quit; the main loop stops after this frame.
    void RequestQuit() { m_quitRequested = true; }
    bool quitRequested() const { return m_quitRequested; }
    /// Runs OnApplicationQuit, then disables and destroys every object. Called by the destructor if not before.
    void Shutdown();
    bool isShutDown() const { return m_shutDown; }
    /// True while Tick runs.
    bool inFrame() const { return m_inFrame; }

    const WorldConfig& config() const { return m_config; }
    const std::string& name() const { return m_config.name; }
    HandleTable& handles() { return *m_handles; }
    const HandleTable& handles() const { return *m_handles; }
    TimeState& time() { return m_time; }
    Scheduler& scheduler() { return *m_scheduler; }
    SceneSystem& scenes() { return *m_scenes; }
    TemplateRegistry& templates() { return *m_templates; }
    RandomGenerator& random() { return *m_random; }
    spdlog::logger& logger() { return *m_logger; }
    LogHistory& logHistory() { return *m_logHistory; }

    /// One T per world, created on first use, destroyed after every object of the world.
    template <class T>
    T& Static() {
        auto it = m_statics.find(std::type_index(typeid(T)));
        if (it != m_statics.end()) return *static_cast<T*>(it->second.get());
        auto holder = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
        T& ref = *static_cast<T*>(holder.get());
        m_statics.emplace(std::type_index(typeid(T)), std::move(holder));
        m_staticOrder.push_back(std::type_index(typeid(T)));
        return ref;
    }

    /// The world's system of type T, created (with a World& argument) and enrolled on first use.
    template <class T>
    T& System() {
        if (T* found = FindSystem<T>()) return *found;
        auto system = std::make_unique<T>(*this);
        T& ref = *system;
        AddSystem(std::type_index(typeid(T)), std::move(system));
        return ref;
    }
    template <class T>
    T* FindSystem() const {
        auto it = m_systemIndex.find(std::type_index(typeid(T)));
        return it == m_systemIndex.end() ? nullptr : static_cast<T*>(it->second);
    }

    // ---- objects (used by GameObject, Component and the scene system) ----
    GameObject& CreateGameObject(std::string name);
    /// Destroys an object (with its children) or a component at the end of the frame, after `delay` seconds.
    void Destroy(class Object* target, float delay = 0.0f);
    /// Objects created inside a construction scope get their creation hooks only when the outermost scope
    /// ends: a scene or template builds its whole tree first.
    void BeginConstruction();
    void EndConstruction();
    bool isConstructing() const { return m_constructionDepth > 0; }

    /// Every root object of every loaded scene, active scene first, kept-across-loads objects last.
    std::vector<GameObject*> AllRoots() const;
    /// Visits every object in hierarchy order (pre-order, children in order). Stops when `visit` returns false.
    void ForEachObject(const std::function<bool(GameObject&)>& visit) const;

    /// Behaviours enrolled for Update, FixedUpdate and LateUpdate (counts without holes).
    struct FrameListSizes {
        size_t update = 0, fixed = 0, late = 0;
    };
    FrameListSizes frameListSizes() const;
    size_t objectCount() const { return m_objects.size(); }

    // ---- lifecycle plumbing (engine internal) ----
    void NotifyActiveChanged(GameObject& object);
    void NotifyComponentAdded(Component& component);
    void NotifyEnabledChanged(Behaviour& behaviour);
    void DestroyNow(std::vector<GameObject*> roots, std::vector<Component*> components);
    void RemoveRoot(GameObject& object);
    void AddRoot(GameObject& object);
    uint64_t NextTransformVersion() { return ++m_transformClock; }

private:
    struct UpdateList {
        std::vector<Behaviour*> items;
        size_t holes = 0;
        void Add(Behaviour* b, int slot);
        void Remove(Behaviour* b, int slot);
        void Compact(int slot);
    };
    enum ListSlot { kUpdateSlot = 0, kFixedSlot = 1, kLateSlot = 2 };

    void AddSystem(std::type_index type, std::unique_ptr<WorldSystem> system);
    void RunPhase(FramePhase phase, float deltaTime);
    void RunStarts();
    void RunList(int slot);
    void RunFixedSteps(float deltaTime);
    void RunDeferredDestruction();
    void ActivateTree(GameObject& object);
    void AwakeComponent(Component& component);
    void EnableComponent(Component& component);
    void DisableComponent(Component& component, bool byDeactivation);
    void Enroll(Behaviour& behaviour);
    void Withdraw(Behaviour& behaviour);
    void CollectTree(GameObject& object, std::vector<GameObject*>& out);

    friend class SceneSystem;

    WorldConfig m_config;
    SharedHandleTable m_handles = SharedHandleTable::Create();  // closed when the world goes
    TimeState m_time;
    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<SceneSystem> m_scenes;
    std::unique_ptr<TemplateRegistry> m_templates;
    std::unique_ptr<RandomGenerator> m_random;
    std::shared_ptr<spdlog::logger> m_logger;
    std::unique_ptr<LogHistory> m_logHistory;

    std::map<std::type_index, std::shared_ptr<void>> m_statics;
    std::vector<std::type_index> m_staticOrder;
    std::vector<std::unique_ptr<WorldSystem>> m_systems;
    std::map<std::type_index, WorldSystem*> m_systemIndex;

    std::vector<std::unique_ptr<GameObject>> m_objects;  // every live object; index kept in the object
    UpdateList m_lists[3];
    std::vector<HandleTable::Handle> m_startQueue;  // behaviours waiting for Start
    struct PendingDestroy {
        HandleTable::Handle target;
        double dueTime;
    };
    std::vector<PendingDestroy> m_pendingDestroy;
    std::vector<HandleTable::Handle> m_pendingAwake;  // components created inside a construction scope
    int m_constructionDepth = 0;
    double m_fixedAccumulator = 0.0;
    uint64_t m_transformClock = 0;
    bool m_quitRequested = false;
    bool m_shutDown = false;
    bool m_inFrame = false;
};

/// One T per world (the world being stepped), created on first use: the home of everything the game
/// would otherwise keep in a static variable.
template <class T>
T& WorldStatic() {
    return World::current().Static<T>();
}

}  // namespace engine
