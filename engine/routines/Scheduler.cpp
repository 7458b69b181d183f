/*
 * Runs routines and named delayed calls against the world's clock. Start resumes a routine at
 * once, up to its first wait; Suspend records what it waits for, and each pass resumes the entries
 * that Due accepts. Stopping, finishing, failing and cancelling only set a flag, and Sweep removes
 * flagged items once m_passDepth is back to zero. Code run by a pass can therefore start, stop or
 * cancel without shifting the elements being looped over.
 */
#include "engine/routines/Scheduler.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace {
// Frame times are sums of float steps; a sub-microsecond tolerance keeps "after 0.1 s at 0.02 s a frame"
// at exactly the fifth frame.
constexpr double TimeTolerance = 1e-6;

bool SameHandle(HandleTable::Handle a, HandleTable::Handle b) {
    return a.index == b.index && a.generation == b.generation;
}
}  // namespace

Scheduler::~Scheduler() {
    // Frames are destroyed with their entries; nothing may resume from here on.
    for (auto& entry : m_entries) entry->stopRequested = true;
    m_entries.clear();
}

RoutineHandle Scheduler::Start(Behaviour& owner, Routine routine) {
    // An empty or finished routine gets the zero handle, which tests false and matches no entry,
    // as ids start at 1.
    if (!routine.valid() || routine.done()) return {};
    auto entry = std::make_unique<RoutineEntry>();
    entry->scheduler = this;
    entry->id = m_nextId++;
    entry->owner = owner.handle();
    entry->root = std::move(routine);
    entry->leaf = entry->root.handle();
    // Must be set before the first resume, because a wait reaches the scheduler through this
    // pointer. Nested routines copy it from their parent when awaited.
    entry->leaf.promise().entry = entry.get();
    RoutineEntry& ref = *entry;
    m_entries.push_back(std::move(entry));
    // Taken before resuming: a routine that ends without waiting is destroyed by the Sweep below,
    // and ref with it.
    RoutineHandle handle{ref.id};
    ++m_passDepth;
    Resume(ref);
    --m_passDepth;
    Sweep();
    return handle;
}

void Scheduler::Suspend(RoutineEntry& entry, Routine::Handle leaf, WaitKind kind, double seconds,
                        std::function<bool()> predicate) {
    const TimeState& clock = m_world.time();
    entry.leaf = leaf;
    entry.wait = kind;
    entry.predicate = std::move(predicate);
    // Holds a count of physics passes for FixedUpdate and a frame number for the other kinds; Due
    // compares it with the matching counter.
    entry.waitFrame = kind == WaitKind::FixedUpdate ? m_fixedPasses : clock.frameCount;
    if (kind == WaitKind::Seconds) entry.until = clock.time + seconds;
    if (kind == WaitKind::SecondsRealtime) entry.until = clock.realtimeSinceStartup + seconds;
}

void Scheduler::Resume(RoutineEntry& entry) {
    // While this is set, Sweep keeps the entry even if it is stopped, since its coroutine frame is
    // still executing, and RunPass does not resume it again.
    entry.running = true;
    entry.leaf.resume();
    entry.running = false;
    if (entry.failed) {
        Debug::LogError("A routine of object '" + OwnerName(entry) + "' ended with an exception");
        entry.stopRequested = true;
    }
    if (entry.root.done()) entry.stopRequested = true;
}

std::string Scheduler::OwnerName(const RoutineEntry& entry) const {
    // The owner may have been destroyed by the routine itself, so the handle is resolved afresh.
    auto* owner = static_cast<Behaviour*>(m_world.handles().Resolve(entry.owner.index, entry.owner.generation));
    return owner ? owner->gameObject().name() : std::string("(destroyed)");
}

bool Scheduler::OwnerAlive(const RoutineEntry& entry) const {
    return m_world.handles().Resolve(entry.owner.index, entry.owner.generation) != nullptr;
}

bool Scheduler::Due(const RoutineEntry& entry, WaitKind pass) const {
    const TimeState& clock = m_world.time();
    switch (entry.wait) {
    case WaitKind::Started: return false;
    // No frame check is needed: a routine that waits for the end of the frame again during this
    // pass is not visited twice, so it resumes in the next one.
    case WaitKind::EndOfFrame: return pass == WaitKind::EndOfFrame;
    case WaitKind::FixedUpdate: return pass == WaitKind::FixedUpdate && m_fixedPasses > entry.waitFrame;
    default: break;
    }
    // The remaining kinds end only in the update pass of a later frame, so a predicate is not
    // called in the frame its wait began.
    if (pass != WaitKind::NextFrame || clock.frameCount <= entry.waitFrame) return false;
    switch (entry.wait) {
    case WaitKind::NextFrame: return true;
    case WaitKind::Seconds: return clock.time + TimeTolerance >= entry.until;
    case WaitKind::SecondsRealtime: return clock.realtimeSinceStartup + TimeTolerance >= entry.until;
    // An empty predicate counts as met, here and for While, so the routine does not wait forever.
    case WaitKind::Until: return !entry.predicate || entry.predicate();
    case WaitKind::While: return !entry.predicate || !entry.predicate();
    default: return false;
    }
}

void Scheduler::RunPass(WaitKind pass) {
    ++m_passDepth;
    // Index loop: routines started during the pass are appended and wait for a later pass.
    const size_t count = m_entries.size();
    for (size_t i = 0; i < count && i < m_entries.size(); ++i) {
        RoutineEntry& entry = *m_entries[i];
        if (entry.stopRequested || entry.running) continue;
        // Routines of a destroyed owner are not resumed; the next pass to reach them marks them
        // and its Sweep frees them.
        if (!OwnerAlive(entry)) {
            entry.stopRequested = true;
            continue;
        }
        if (Due(entry, pass)) Resume(entry);
    }
    --m_passDepth;
    Sweep();
}

void Scheduler::RunUpdatePass() {
    RunPass(WaitKind::NextFrame);

    const double now = m_world.time().time;
    ++m_passDepth;
    // Calls added by a callback lie beyond count and wait for the next update pass. Elements are
    // indexed afresh each time because such an addition may reallocate m_calls.
    const size_t count = m_calls.size();
    for (size_t i = 0; i < count && i < m_calls.size(); ++i) {
        if (m_calls[i].cancelled || now + TimeTolerance < m_calls[i].due) continue;
        HandleTable::Handle ownerHandle = m_calls[i].owner;
        auto* owner = static_cast<Behaviour*>(m_world.handles().Resolve(ownerHandle.index, ownerHandle.generation));
        if (!owner) {
            m_calls[i].cancelled = true;
            continue;
        }
        // Rescheduled before the callback runs, so the callback can cancel its own repeats.
        // Stepping from the due time avoids drift: due 1.0, every 0.5, run at 1.02 gives 1.5. Run
        // as late as 3.0, the step to 1.5 is already past, so the next is 3.5 and the missed
        // repeats are skipped.
        if (m_calls[i].repeatEvery > 0.0f) {
            m_calls[i].due += m_calls[i].repeatEvery;
            if (m_calls[i].due <= now + TimeTolerance) m_calls[i].due = now + m_calls[i].repeatEvery;
        } else {
            m_calls[i].cancelled = true;
        }
        auto it = owner->m_invokables.find(m_calls[i].name);
        // A name that is no longer defined is passed over, but a repeating call stays scheduled.
        if (it == owner->m_invokables.end()) continue;
        std::function<void()> call = it->second;  // the call may change the table
        call();
    }
    --m_passDepth;
    Sweep();
}

void Scheduler::RunFixedPass() {
    // Counted before the pass: a wait begun during pass 3 stored 3, so it is not due until this
    // makes the count 4.
    ++m_fixedPasses;
    RunPass(WaitKind::FixedUpdate);
}

void Scheduler::RunEndOfFramePass() { RunPass(WaitKind::EndOfFrame); }

void Scheduler::Sweep() {
    // A nested call leaves the work to the outermost pass, which sweeps on its way out.
    if (m_passDepth > 0) return;
    // Destroying a frame may run destructors that touch the scheduler: take the entries out first.
    std::vector<std::unique_ptr<RoutineEntry>> finished;
    // The stable partition keeps the remaining routines in the order they were started, which is
    // the order passes resume them in.
    auto keep = std::stable_partition(m_entries.begin(), m_entries.end(),
                                      [](const auto& e) { return !(e->stopRequested && !e->running); });
    for (auto it = keep; it != m_entries.end(); ++it) finished.push_back(std::move(*it));
    m_entries.erase(keep, m_entries.end());
    m_calls.erase(std::remove_if(m_calls.begin(), m_calls.end(), [](const DelayedCall& c) { return c.cancelled; }),
                  m_calls.end());
    finished.clear();
}

void Scheduler::Stop(RoutineHandle handle) {
    // A routine that stops itself still runs on to its next suspension; only then can its entry be
    // removed.
    for (auto& entry : m_entries)
        if (entry->id == handle.id) entry->stopRequested = true;
    Sweep();
}

void Scheduler::StopAll(const Behaviour& owner) {
    for (auto& entry : m_entries)
        if (SameHandle(entry->owner, owner.handle())) entry->stopRequested = true;
    Sweep();
}

bool Scheduler::IsRunning(RoutineHandle handle) const {
    for (const auto& entry : m_entries)
        if (entry->id == handle.id) return !entry->stopRequested;
    return false;
}

size_t Scheduler::runningCount() const {
    return static_cast<size_t>(
            std::count_if(m_entries.begin(), m_entries.end(), [](const auto& e) { return !e->stopRequested; }));
}

void Scheduler::Invoke(Behaviour& owner, const std::string& name, float delay, float repeatEvery) {
    // Checked now to warn early, and looked up again when due, so the function defined at that
    // moment is the one that runs.
    if (!owner.m_invokables.count(name)) {
        Debug::LogWarning("Delayed call '" + name + "' on object '" + owner.gameObject().name() +
                          "' is not defined; nothing scheduled");
        return;
    }
    DelayedCall call;
    call.owner = owner.handle();
    call.name = name;
    // A negative delay counts as zero.
    call.due = m_world.time().time + std::max(delay, 0.0f);
    call.repeatEvery = repeatEvery;
    m_calls.push_back(std::move(call));
}

void Scheduler::CancelInvoke(const Behaviour& owner, const std::string& name) {
    // The same name may be scheduled several times; all matching calls of this owner are
    // cancelled.
    for (auto& call : m_calls)
        if (SameHandle(call.owner, owner.handle()) && call.name == name) call.cancelled = true;
    Sweep();
}

void Scheduler::CancelAllInvokes(const Behaviour& owner) {
    for (auto& call : m_calls)
        if (SameHandle(call.owner, owner.handle())) call.cancelled = true;
    Sweep();
}

bool Scheduler::IsInvoking(const Behaviour& owner, const std::string& name) const {
    // Cancelled calls may linger until the next Sweep, so they are left out here.
    return std::any_of(m_calls.begin(), m_calls.end(), [&](const DelayedCall& c) {
        return !c.cancelled && SameHandle(c.owner, owner.handle()) && c.name == name;
    });
}

bool Scheduler::IsInvokingAny(const Behaviour& owner) const {
    return std::any_of(m_calls.begin(), m_calls.end(),
                       [&](const DelayedCall& c) { return !c.cancelled && SameHandle(c.owner, owner.handle()); });
}

}  // namespace engine
