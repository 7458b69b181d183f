/*
 * Links nested coroutines into a chain under one RoutineEntry: awaiting a routine makes it the
 * entry's leaf, finishing hands control back to its parent, and a wait is passed to the entry's
 * scheduler. A Routine owns its coroutine frame and destroys it.
 */
#include "engine/routines/Routine.h"

#include "engine/routines/Scheduler.h"

namespace engine {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (m_handle) m_handle.destroy();
        m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
}

Routine::~Routine() {
    if (m_handle) m_handle.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    promise_type& child = m_handle.promise();
    child.entry = parent.promise().entry;
    child.parent = parent;
    if (child.entry) child.entry->leaf = m_handle;
    return m_handle;
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle finished) noexcept {
    promise_type& promise = finished.promise();
    RoutineEntry* entry = promise.entry;
    // A failed child does not resume its parent. Control returns to whoever resumed the leaf;
    // Scheduler::Resume then finds the entry's failed flag and stops the whole chain.
    if (promise.failed) {
        if (entry) entry->failed = true;
        return std::noop_coroutine();
    }
    if (promise.parent) {
        if (entry) entry->leaf = promise.parent;
        return promise.parent;
    }
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() noexcept {
    failed = true;
    if (entry) entry->failed = true;
}

void detail::WaitAwaiter::await_suspend(Routine::Handle waiting) noexcept {
    RoutineEntry* entry = waiting.promise().entry;
    if (!entry || !entry->scheduler) return;
    entry->scheduler->Suspend(*entry, waiting, kind, seconds, std::move(predicate));
}

}  // namespace engine
