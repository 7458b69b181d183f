/*
 * Runs a world: its frame loop, the life of its objects and components, and their teardown. Tick
 * makes the world current, advances the clock, starts queued behaviours, then passes control
 * between the systems' phases, the update lists and the scheduler, leaving destruction and scene
 * loading to the end. Activation takes a component through Awake, enrollment in the lists and
 * OnEnable. Destroy queues a handle, and DestroyNow later disables, notifies and frees the target.
 * Because hooks can change almost anything, the loops here lean on indices, handles and Refs.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "engine/core/Debug.h"
#include "engine/core/LogHistory.h"
#include "engine/core/Ref.h"
#include "engine/math/Random.h"
#include "engine/routines/Scheduler.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {
// The world being stepped on this thread: the one process-wide pointer the engine keeps.
thread_local World* t_current = nullptr;

constexpr uint8_t HookBit(int slot) { return static_cast<uint8_t>(1u << slot); }
}  // namespace

const char* ToString(FramePhase phase) {
    switch (phase) {
    case FramePhase::BeginFrame: return "BeginFrame";
    case FramePhase::EarlyUpdate: return "EarlyUpdate";
    case FramePhase::FixedStep: return "FixedStep";
    case FramePhase::PreLateUpdate: return "PreLateUpdate";
    case FramePhase::PostLateUpdate: return "PostLateUpdate";
    case FramePhase::Render: return "Render";
    }
    return "?";
}

std::vector<std::string> WorldConfig::Validate() const {
    std::vector<std::string> problems;
    // Written as a negated test so that NaN, which fails every comparison, is reported too.
    if (!(fixedDeltaTime > 0.0f) || fixedDeltaTime > 1.0f)
        problems.push_back(fmt::format("fixedDeltaTime: {} (must be in (0, 1] s)", fixedDeltaTime));
    if (!(maximumDeltaTime >= fixedDeltaTime))
        problems.push_back(fmt::format("maximumDeltaTime: {} (must be at least fixedDeltaTime)", maximumDeltaTime));
    if (maxFixedStepsPerFrame < 1)
        problems.push_back(fmt::format("maxFixedStepsPerFrame: {} (must be at least 1)", maxFixedStepsPerFrame));
    if (name.empty()) problems.push_back("name: \"\" (must not be empty)");
    return problems;
}

World& World::current() {
    assert(t_current && "no world is current");
    return *t_current;
}

World* World::currentOrNull() { return t_current; }

// Scopes nest: each one restores the world it found, so they must end in reverse order on the
// thread that opened them.
World::Scope::Scope(World& world) : m_previous(t_current) { t_current = &world; }
World::Scope::~Scope() { t_current = m_previous; }

World::World(WorldConfig config) : m_config(std::move(config)) {
    // Makes this world current during construction, so Debug calls made below reach its own
    // history and logger.
    Scope scope(*this);
    m_logHistory = std::make_unique<LogHistory>();
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_st>();
    m_logger = std::make_shared<spdlog::logger>(m_config.name, sink);
    // The configured level wins over the environment variable; with neither set, ParseLogLevel
    // falls back to Info.
    std::string level = m_config.logLevel;
    if (level.empty())
        if (const char* env = std::getenv("HV_LOG_LEVEL")) level = env;
    m_logger->set_level(static_cast<spdlog::level::level_enum>(static_cast<int>(ParseLogLevel(level))));
    m_logger->set_pattern("[%H:%M:%S.%e] [%n] [%l] %v");

    // Problems are logged but do not stop construction, so this has to follow the logger setup.
    // The two time values are then corrected: a maximum of 0.01 with a step of 0.02 becomes 0.02.
    for (const std::string& problem : m_config.Validate()) Debug::LogError("World config: " + problem);
    if (!(m_config.fixedDeltaTime > 0.0f)) m_config.fixedDeltaTime = 0.02f;
    m_time.fixedDeltaTime = m_config.fixedDeltaTime;
    m_time.maximumDeltaTime = std::max(m_config.maximumDeltaTime, m_config.fixedDeltaTime);

    m_scheduler = std::make_unique<Scheduler>(*this);
    m_scenes = std::make_unique<SceneSystem>(*this);
    m_templates = std::make_unique<TemplateRegistry>();
    m_random = std::make_unique<RandomGenerator>(m_config.seed);
}

World::~World() {
    Scope scope(*this);
    // Runs the quit and destroy hooks while the scheduler, systems and scenes still exist.
    Shutdown();
    m_scheduler.reset();
    // Last in phase order first; a system being destroyed still finds the ones before it.
    while (!m_systems.empty()) {
        // The type index entry goes before the system itself, so the index never points at a
        // system already freed.
        WorldSystem* last = m_systems.back().get();
        for (auto it = m_systemIndex.begin(); it != m_systemIndex.end(); ++it)
            if (it->second == last) {
                m_systemIndex.erase(it);
                break;
            }
        m_systems.pop_back();
    }
    for (auto it = m_staticOrder.rbegin(); it != m_staticOrder.rend(); ++it) m_statics.erase(*it);
    m_scenes.reset();
    m_objects.clear();
    // Refs held outside share this table and may outlive the world; closing it makes them read
    // null.
    m_handles->Close();
}

void World::AddSystem(std::type_index type, std::unique_ptr<WorldSystem> system) {
    WorldSystem* raw = system.get();
    m_systemIndex[type] = raw;
    // Stable insertion by order keeps creation order among equals.
    auto at = std::upper_bound(m_systems.begin(), m_systems.end(), raw->order(),
                               [](int order, const std::unique_ptr<WorldSystem>& s) { return order < s->order(); });
    // With orders 10, 20, 20 present, a new 20 lands at the end and a new 15 right after the 10.
    m_systems.insert(at, std::move(system));
}

void World::RunPhase(FramePhase phase, float deltaTime) {
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->OnPhase(phase, deltaTime);
}

// ---------------------------------------------------------------------------------------------- frame

void World::Tick(float deltaTime) {
    Scope scope(*this);
    if (m_shutDown) return;
    m_inFrame = true;
    const float unscaled = std::max(deltaTime, 0.0f);
    // The cap applies before the time scale: a 0.5 s frame with a maximum of 0.1 and a scale of 2
    // gives 0.2. The unscaled clocks receive the full 0.5.
    const float scaled = std::min(unscaled, m_time.maximumDeltaTime) * m_time.timeScale;

    // 1. clock and input
    ++m_time.frameCount;
    m_time.unscaledDeltaTime = unscaled;
    m_time.unscaledTime += unscaled;
    m_time.realtimeSinceStartup += unscaled;
    m_time.deltaTime = scaled;
    m_time.time += scaled;
    // The first frame seeds the average; later ones move it a fifth of the way, so 0.020 followed
    // by a 0.030 frame gives 0.022.
    m_time.smoothDeltaTime =
            m_time.frameCount == 1 ? scaled : m_time.smoothDeltaTime + (scaled - m_time.smoothDeltaTime) * 0.2f;
    RunPhase(FramePhase::BeginFrame, scaled);
    // 2. network dispatch
    RunPhase(FramePhase::EarlyUpdate, scaled);
    // 3. Start
    RunStarts();
    // 4. physics steps
    RunFixedSteps(scaled);
    // 5. Update, routines, delayed calls
    RunList(kUpdateSlot);
    m_scheduler->RunUpdatePass();
    // 6. navigation and animation, LateUpdate
    RunPhase(FramePhase::PreLateUpdate, scaled);
    RunList(kLateSlot);
    // 7. network send
    RunPhase(FramePhase::PostLateUpdate, scaled);
    // 8. drawing, end-of-frame routines
    RunPhase(FramePhase::Render, scaled);
    m_scheduler->RunEndOfFramePass();
    // 9. destruction and scene load
    RunDeferredDestruction();
    // Loads come after every pass of the frame, so no update list is being walked when the scene
    // changes.
    m_scenes->ProcessPendingLoad();
    m_inFrame = false;
}

void World::RunStarts() {
    // The size is read again on each turn, so behaviours queued by a Start hook are started in
    // this same pass.
    for (size_t i = 0; i < m_startQueue.size(); ++i) {
        const HandleTable::Handle handle = m_startQueue[i];
        auto* behaviour = static_cast<Behaviour*>(m_handles->Resolve(handle.index, handle.generation));
        if (!behaviour) continue;
        // Cleared even when the behaviour is not live, so that EnableComponent can queue it again
        // the next time it is enabled.
        behaviour->m_startQueued = false;
        if (behaviour->m_started || !behaviour->isLive()) continue;
        // Set before the hook, so being disabled and enabled inside Start does not queue a second
        // one.
        behaviour->m_started = true;
        behaviour->Start();
    }
    m_startQueue.clear();
}

void World::RunFixedSteps(float scaledDeltaTime) {
    const double step = m_time.fixedDeltaTime;
    // Unused time carries over to later frames. With a step of 0.02, a 0.05 frame runs two steps
    // and keeps 0.01; a following 0.03 frame brings that to 0.04 and runs two more.
    m_fixedAccumulator += scaledDeltaTime;
    const double frameTime = m_time.time;
    const float frameDelta = m_time.deltaTime;
    int steps = 0;
    // The small tolerance stops rounding error from pushing a step that is due into the next
    // frame.
    while (m_fixedAccumulator + 1e-7 >= step && steps < m_config.maxFixedStepsPerFrame) {
        m_fixedAccumulator -= step;
        ++steps;
        m_time.fixedTime += step;
        m_time.inFixedStep = true;
        // During a step, deltaTime and time show the fixed clock, so hooks read the same fields in
        // FixedUpdate as in Update. The frame's own values are put back after the loop.
        m_time.deltaTime = static_cast<float>(step);
        m_time.time = m_time.fixedTime;
        RunList(kFixedSlot);
        m_scheduler->RunFixedPass();
        RunPhase(FramePhase::FixedStep, static_cast<float>(step));
    }
    // Drops the backlog once the step limit is reached, so slow frames do not pile up ever more
    // steps. With a limit of 5 and a step of 0.02, a 0.2 frame runs five steps and discards the
    // remaining 0.1.
    if (steps == m_config.maxFixedStepsPerFrame && m_fixedAccumulator > step) m_fixedAccumulator = 0.0;
    m_time.inFixedStep = false;
    m_time.deltaTime = frameDelta;
    m_time.time = frameTime;
}

void World::RunList(int slot) {
    UpdateList& list = m_lists[slot];
    const uint8_t bit = HookBit(slot);
    // Hooks may add or withdraw behaviours during the walk. Additions go to the end and removals
    // leave a null, so the positions still to be visited do not shift.
    for (size_t i = 0; i < list.items.size(); ++i) {
        Behaviour* behaviour = list.items[i];
        // A behaviour enabled during Update is already listed but not started, so it is skipped
        // here and gets its first Update after the next frame's RunStarts.
        if (!behaviour || !behaviour->m_started) continue;
        switch (slot) {
        case kUpdateSlot: behaviour->Update(); break;
        case kFixedSlot: behaviour->FixedUpdate(); break;
        default: behaviour->LateUpdate(); break;
        }
        // The base class hook marks that the class does not take this call; stop asking.
        if (list.items.size() > i && list.items[i] == behaviour && (behaviour->m_unusedHooks & bit))
            list.Remove(behaviour, slot);
    }
    // Holes are closed only after the loop; moving entries during it would make the walk skip
    // some.
    list.Compact(slot);
}

void World::UpdateList::Add(Behaviour* b, int slot) {
    // A non-negative index means already listed, which keeps each behaviour in a list at most
    // once.
    if (b->m_listIndex[slot] >= 0) return;
    b->m_listIndex[slot] = static_cast<int>(items.size());
    items.push_back(b);
}

void World::UpdateList::Remove(Behaviour* b, int slot) {
    const int index = b->m_listIndex[slot];
    if (index < 0) return;
    // Leaves a hole instead of erasing, which takes constant time and keeps the other stored
    // indices correct.
    items[static_cast<size_t>(index)] = nullptr;
    b->m_listIndex[slot] = -1;
    ++holes;
}

void World::UpdateList::Compact(int slot) {
    if (holes == 0) return;
    size_t out = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i]) continue;
        // Slides survivors down in order and rewrites their indices: [A, null, B] becomes [A, B],
        // and B's index goes from 2 to 1.
        items[out] = items[i];
        items[out]->m_listIndex[slot] = static_cast<int>(out);
        ++out;
    }
    items.resize(out);
    holes = 0;
}

World::FrameListSizes World::frameListSizes() const {
    auto live = [](const UpdateList& l) { return l.items.size() - l.holes; };
    return {live(m_lists[kUpdateSlot]), live(m_lists[kFixedSlot]), live(m_lists[kLateSlot])};
}

// Hooks already found unused are left out, so enabling a behaviour again does not bring back calls
// that its class ignores.
void World::Enroll(Behaviour& behaviour) {
    for (int slot = 0; slot < 3; ++slot)
        if (!(behaviour.m_unusedHooks & HookBit(slot))) m_lists[slot].Add(&behaviour, slot);
}

void World::Withdraw(Behaviour& behaviour) {
    for (int slot = 0; slot < 3; ++slot) m_lists[slot].Remove(&behaviour, slot);
}

// ---------------------------------------------------------------------------------------------- objects

GameObject& World::CreateGameObject(std::string name) {
    auto object = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    GameObject& ref = *object;
    ref.m_world = this;
    ref.m_handle = m_handles->Add(&ref);
    // Remembers the position in m_objects so that DestroyNow can remove the object without a
    // search; the two must always agree.
    ref.m_worldIndex = m_objects.size();
    m_objects.push_back(std::move(object));
    auto transform = std::make_unique<Transform>();
    ref.m_transform = transform.get();
    ref.Attach(std::move(transform));
    AddRoot(ref);
    return ref;
}

void World::AddRoot(GameObject& object) {
    // An object that still has a scene stays in it. RemoveRoot clears the scene, so an object
    // added back without a new one joins the active scene.
    Scene* scene = object.m_scene ? object.m_scene : &m_scenes->activeScene();
    object.m_scene = scene;
    scene->m_roots.push_back(&object);
}

void World::RemoveRoot(GameObject& object) {
    if (!object.m_scene) return;
    auto& roots = object.m_scene->m_roots;
    roots.erase(std::remove(roots.begin(), roots.end(), &object), roots.end());
    object.m_scene = nullptr;
}

// Returns a copy, so callers can destroy or create roots while walking the result.
std::vector<GameObject*> World::AllRoots() const {
    std::vector<GameObject*> roots = m_scenes->activeScene().m_roots;
    const auto& kept = m_scenes->keptScene().m_roots;
    roots.insert(roots.end(), kept.begin(), kept.end());
    return roots;
}

void World::ForEachObject(const std::function<bool(GameObject&)>& visit) const {
    for (GameObject* root : AllRoots())
        if (!root->VisitTree(true, [&](const GameObject& o) { return visit(const_cast<GameObject&>(o)); })) return;
}

void World::BeginConstruction() { ++m_constructionDepth; }

// Calls nest, and only the outermost one runs the waiting hooks. An End without a Begin is
// ignored.
void World::EndConstruction() {
    if (m_constructionDepth == 0) return;
    if (--m_constructionDepth > 0) return;
    // Creation hooks run in hierarchy order of the trees that were built.
    std::vector<GameObject*> roots;
    for (HandleTable::Handle h : m_pendingAwake) {
        auto* component = static_cast<Component*>(m_handles->Resolve(h.index, h.generation));
        if (!component) continue;
        GameObject* root = &component->gameObject();
        while (GameObject* parent = root->ParentObject()) root = parent;
        // Several components of one tree share a root, which is listed once and activated as a
        // whole.
        if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
    }
    // Emptied before any hook runs, because an Awake may build further objects and use this list
    // again.
    m_pendingAwake.clear();
    for (GameObject* root : roots) {
        Ref<GameObject> alive(root);
        if (alive && root->activeInHierarchy()) ActivateTree(*root);
    }
}

void World::NotifyComponentAdded(Component& component) {
    if (m_constructionDepth > 0) {
        m_pendingAwake.push_back(component.handle());
        return;
    }
    // On an inactive object nothing runs yet; ActivateTree gives the component its Awake and
    // OnEnable later.
    if (!component.gameObject().activeInHierarchy()) return;
    AwakeComponent(component);
    EnableComponent(component);
}

void World::NotifyActiveChanged(GameObject& object) {
    if (object.activeInHierarchy()) {
        if (m_constructionDepth > 0) {
            for (const auto& c : object.m_components) m_pendingAwake.push_back(c->handle());
            return;
        }
        ActivateTree(object);
        return;
    }
    // Collected before the first OnDisable, since those hooks may rearrange the hierarchy.
    std::vector<GameObject*> tree;
    CollectTree(object, tree);
    for (GameObject* o : tree)
        for (size_t i = 0; i < o->m_components.size(); ++i) DisableComponent(*o->m_components[i], true);
}

void World::NotifyEnabledChanged(Behaviour& behaviour) {
    // Before Awake or under an inactive object the changed flag is enough, because EnableComponent
    // reads it when the tree is activated.
    if (!behaviour.m_awoken || !behaviour.gameObject().activeInHierarchy()) return;
    if (behaviour.m_enabled)
        EnableComponent(behaviour);
    else
        DisableComponent(behaviour, false);
}

void World::ActivateTree(GameObject& object) {
    // Tested ahead of each use of object, since a hook may have led to its destruction. The loops
    // also read the list sizes afresh, so components and children added by hooks are included.
    Ref<GameObject> self(object);
    // Components first, then children; each step re-checks what the previous hooks changed.
    for (size_t i = 0; i < object.m_components.size(); ++i) {
        if (!self || !object.activeInHierarchy()) return;
        Component& component = *object.m_components[i];
        if (component.isDestroying()) continue;
        AwakeComponent(component);
        if (!self || !object.activeInHierarchy()) return;
        EnableComponent(component);
    }
    for (size_t i = 0; self && i < object.transform().m_children.size(); ++i) {
        GameObject& child = object.transform().m_children[i]->gameObject();
        if (child.m_activeSelf) ActivateTree(child);
    }
}

void World::AwakeComponent(Component& component) {
    if (component.m_awoken) return;
    // Set before the call, so a hook that activates its object again cannot run Awake twice.
    component.m_awoken = true;
    component.Awake();
}

void World::EnableComponent(Component& component) {
    // A component that is already live returns here, which lets ActivateTree walk a partly active
    // tree again without repeating OnEnable.
    if (component.m_live || !component.m_awoken || component.isDestroying() || !component.isEnabledSelf()) return;
    if (!component.gameObject().activeInHierarchy()) return;
    // Marked live before OnEnable, so a hook that disables its own component still gets the
    // matching OnDisable.
    component.m_live = true;
    if (auto* behaviour = dynamic_cast<Behaviour*>(&component)) {
        Enroll(*behaviour);
        if (!behaviour->m_started && !behaviour->m_startQueued) {
            behaviour->m_startQueued = true;
            m_startQueue.push_back(behaviour->handle());
        }
    }
    component.OnEnable();
}

void World::DisableComponent(Component& component, bool byDeactivation) {
    // Only live components go on, so each OnDisable answers an earlier OnEnable.
    if (!component.m_live) return;
    component.m_live = false;
    if (auto* behaviour = dynamic_cast<Behaviour*>(&component)) {
        Withdraw(*behaviour);
        // Turning off just the behaviour leaves its routines and delayed calls alone; deactivating
        // or destroying its object stops them.
        if (byDeactivation) {
            m_scheduler->StopAll(*behaviour);
            m_scheduler->CancelAllInvokes(*behaviour);
        }
    }
    component.OnDisable();
}

void World::CollectTree(GameObject& object, std::vector<GameObject*>& out) {
    out.push_back(&object);
    for (Transform* child : object.transform().m_children) CollectTree(child->gameObject(), out);
}

// ---------------------------------------------------------------------------------------------- destruction

void World::Destroy(Object* target, float delay) {
    if (!target || &target->world() != this) return;
    if (delay <= 0.0f) {
        // Marks the whole tree at once, so isDestroying is true for the rest of the frame. A
        // delayed target stays unmarked until it is due.
        target->m_destroying = true;
        if (auto* object = dynamic_cast<GameObject*>(target)) {
            std::vector<GameObject*> tree;
            CollectTree(*object, tree);
            for (GameObject* o : tree) o->m_destroying = true;
        }
    }
    // Stores a handle, so a target that dies earlier by another route resolves to null and is
    // skipped. A delay of 2 asked for at time 10 falls due at 12.
    m_pendingDestroy.push_back({target->handle(), m_time.time + std::max(delay, 0.0f)});
}

void World::RunDeferredDestruction() {
    // Hooks that run during destruction may ask for more; those due now are handled in the same pass.
    for (int round = 0; round < 64; ++round) {
        std::vector<GameObject*> objects;
        std::vector<Component*> components;
        std::vector<PendingDestroy> later;
        std::vector<PendingDestroy> pending = std::move(m_pendingDestroy);
        m_pendingDestroy.clear();
        for (const PendingDestroy& p : pending) {
            Object* target = m_handles->Resolve(p.target.index, p.target.generation);
            if (!target) continue;
            if (p.dueTime > m_time.time + 1e-6) {
                later.push_back(p);
                continue;
            }
            if (auto* object = dynamic_cast<GameObject*>(target)) {
                // Requests for the same object are merged, because freeing it twice would corrupt
                // m_objects.
                if (std::find(objects.begin(), objects.end(), object) == objects.end()) objects.push_back(object);
            } else if (auto* component = dynamic_cast<Component*>(target)) {
                if (dynamic_cast<Transform*>(component)) {
                    Debug::LogError("A Transform cannot be destroyed on its own; destroy its object instead");
                    // Takes back the mark set by Destroy, so the refused Transform stays usable.
                    component->m_destroying = false;
                    continue;
                }
                if (std::find(components.begin(), components.end(), component) == components.end())
                    components.push_back(component);
            }
        }
        // Put back before DestroyNow, so requests made by its hooks line up behind these.
        m_pendingDestroy.insert(m_pendingDestroy.begin(), later.begin(), later.end());
        if (objects.empty() && components.empty()) return;
        DestroyNow(std::move(objects), std::move(components));
    }
}

void World::DestroyNow(std::vector<GameObject*> roots, std::vector<Component*> components) {
    // Drop roots that lie inside another destroyed tree.
    std::vector<GameObject*> tops;
    for (GameObject* root : roots) {
        bool nested = false;
        // If A and its child B are both listed, only A is kept; CollectTree then reaches B once
        // through A.
        for (GameObject* p = root->ParentObject(); p && !nested; p = p->ParentObject())
            nested = std::find(roots.begin(), roots.end(), p) != roots.end();
        if (!nested) tops.push_back(root);
    }
    std::vector<GameObject*> all;
    for (GameObject* top : tops) CollectTree(*top, all);
    std::vector<Ref<Component>> doomed;
    for (GameObject* o : all) {
        o->m_destroying = true;
        for (const auto& c : o->m_components) {
            c->m_destroying = true;
            doomed.emplace_back(c.get());
        }
    }
    for (Component* c : components) {
        // A component whose object is dying too is already in doomed through that object.
        if (std::find(all.begin(), all.end(), &c->gameObject()) != all.end()) continue;
        c->m_destroying = true;
        doomed.emplace_back(c);
    }
    // Every OnDisable before any OnDestroy.
    for (const Ref<Component>& ref : doomed)
        if (Component* c = ref.get()) DisableComponent(*c, true);
    for (const Ref<Component>& ref : doomed) {
        Component* c = ref.get();
        if (!c || c->m_destroyedHookRan) continue;
        c->m_destroyedHookRan = true;
        // Needed even after the OnDisable pass: a behaviour that was disabled earlier is not live,
        // so DisableComponent returned before stopping its routines.
        if (auto* behaviour = dynamic_cast<Behaviour*>(c)) {
            m_scheduler->StopAll(*behaviour);
            m_scheduler->CancelAllInvokes(*behaviour);
        }
        // A component that never had Awake gets no OnDestroy either.
        if (c->m_awoken) c->OnDestroy();
    }
    // Free single components.
    for (Component* c : components) {
        if (std::find(all.begin(), all.end(), &c->gameObject()) != all.end()) continue;
        if (Behaviour* b = dynamic_cast<Behaviour*>(c)) Withdraw(*b);
        // The handle goes stale before the component is removed, so Refs read null from here on.
        m_handles->Remove(c->m_handle);
        c->gameObject().RemoveComponent(c);
    }
    // Free the trees: unhook from parents and scenes, then release every object.
    for (GameObject* top : tops) {
        // A child is listed by its parent's Transform and a root by its scene, so each kind is
        // unhooked from its own list.
        if (Transform* parent = top->transform().m_parent) {
            auto& siblings = parent->m_children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), &top->transform()), siblings.end());
            top->transform().m_parent = nullptr;
        } else {
            RemoveRoot(*top);
        }
    }
    // All handles in the trees are retired before the first object is freed, so a destructor
    // reading a Ref to a neighbour gets null instead of freed memory.
    for (GameObject* o : all) {
        for (const auto& c : o->m_components) {
            if (Behaviour* b = dynamic_cast<Behaviour*>(c.get())) Withdraw(*b);
            m_handles->Remove(c->m_handle);
        }
        m_handles->Remove(o->m_handle);
    }
    for (GameObject* o : all) {
        const size_t index = o->m_worldIndex;
        // Fills the gap with the last object instead of shifting the rest: of five objects,
        // removing index 1 moves index 4 there and updates its m_worldIndex. The order of
        // m_objects is therefore not stable.
        if (index != m_objects.size() - 1) {
            std::swap(m_objects[index], m_objects.back());
            m_objects[index]->m_worldIndex = index;
        }
        m_objects.pop_back();
    }
}

void World::Shutdown() {
    if (m_shutDown) return;
    Scope scope(*this);
    // Gathered as Refs before any quit hook runs, so hooks may create or destroy objects without
    // disturbing the loop.
    std::vector<Ref<Behaviour>> behaviours;
    ForEachObject([&](GameObject& o) {
        for (Behaviour* b : o.GetComponents<Behaviour>()) behaviours.emplace_back(b);
        return true;
    });
    for (const Ref<Behaviour>& b : behaviours)
        if (b && b->isAwake()) b->OnApplicationQuit();
    // OnDestroy hooks can create new roots, so the sweep repeats until none are left, at most
    // eight times.
    for (int round = 0; round < 8; ++round) {
        std::vector<GameObject*> roots = AllRoots();
        if (roots.empty()) break;
        DestroyNow(roots, {});
    }
    m_pendingDestroy.clear();
    m_startQueue.clear();
    // From now on Tick and further Shutdown calls return early.
    m_shutDown = true;
}

}  // namespace engine
