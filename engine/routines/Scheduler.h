#pragma once
#include <coroutine>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/routines/Routine.h"

namespace engine {

class World;
class Behaviour;
class Scheduler;

/// One started routine: its owner, its outermost coroutine and the innermost one that is waiting.
struct RoutineEntry {
    Scheduler* scheduler = nullptr;
    uint64_t id = 0;
    HandleTable::Handle owner;
    Routine root;
    Routine::Handle leaf;
    WaitKind wait = WaitKind::Started;
    double until = 0.0;
    int64_t waitFrame = 0;
    std::function<bool()> predicate;
    bool running = false;
    bool stopRequested = false;
    bool failed = false;
};

/// The world's routines and named delayed calls.
class Scheduler {
public:
    explicit Scheduler(World& world) : m_world(world) {}
    ~Scheduler();

    RoutineHandle Start(Behaviour& owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAll(const Behaviour& owner);
    bool IsRunning(RoutineHandle handle) const;
    size_t runningCount() const;

    void Invoke(Behaviour& owner, const std::string& name, float delay, float repeatEvery);
    void CancelInvoke(const Behaviour& owner, const std::string& name);
    void CancelAllInvokes(const Behaviour& owner);
    bool IsInvoking(const Behaviour& owner, const std::string& name) const;
    bool IsInvokingAny(const Behaviour& owner) const;

    /// Frame step 5: routines waiting for the next frame, seconds or a condition; then delayed calls.
    void RunUpdatePass();
    /// Frame step 4: routines waiting for the physics step.
    void RunFixedPass();
    /// Frame step 8: routines waiting for the end of the frame.
    void RunEndOfFramePass();

    // Called by the wait awaiters of a suspending routine.
    void Suspend(RoutineEntry& entry, Routine::Handle leaf, WaitKind kind, double seconds,
                 std::function<bool()> predicate);

private:
    bool Due(const RoutineEntry& entry, WaitKind pass) const;
    void Resume(RoutineEntry& entry);
    void RunPass(WaitKind pass);
    void Sweep();
    bool OwnerAlive(const RoutineEntry& entry) const;
    std::string OwnerName(const RoutineEntry& entry) const;

    struct DelayedCall {
        HandleTable::Handle owner;
        std::string name;
        double due = 0.0;
        float repeatEvery = -1.0f;
        bool cancelled = false;
    };

    World& m_world;
    std::vector<std::unique_ptr<RoutineEntry>> m_entries;
    std::vector<DelayedCall> m_calls;
    uint64_t m_nextId = 1;
    int64_t m_fixedPasses = 0;
    int m_passDepth = 0;
};

}  // namespace engine
