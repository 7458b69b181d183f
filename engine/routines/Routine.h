#pragma once
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine {

struct RoutineEntry;

/// Identifies a started routine, for StopCoroutine.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

/// A routine: a coroutine returning Routine that co_awaits the waits below or another Routine.
/// It does nothing until started with Behaviour::StartCoroutine (or awaited by a running routine).
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle finished) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        RoutineEntry* entry = nullptr;
        std::coroutine_handle<promise_type> parent;
        bool failed = false;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };

    Routine() = default;
    explicit Routine(Handle handle) : m_handle(handle) {}
    Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(m_handle); }
    bool done() const { return !m_handle || m_handle.done(); }
    Handle handle() const { return m_handle; }

    // Awaiting a routine runs it as a nested routine; the caller resumes when it ends.
    bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

private:
    Handle m_handle;
};

/// What a suspended routine waits for.
enum class WaitKind { Started, NextFrame, Seconds, SecondsRealtime, EndOfFrame, FixedUpdate, Until, While };

namespace detail {
struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0.0;
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle waiting) noexcept;
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Resumes after `seconds` of scaled time (and never in the frame it started waiting).
inline detail::WaitAwaiter WaitForSeconds(float seconds) { return {WaitKind::Seconds, seconds, {}}; }
/// Resumes after `seconds` of unscaled time.
inline detail::WaitAwaiter WaitForSecondsRealtime(float seconds) { return {WaitKind::SecondsRealtime, seconds, {}}; }
/// Resumes in the next frame's update pass.
inline detail::WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0.0, {}}; }
/// Resumes at the end of this frame, after drawing.
inline detail::WaitAwaiter WaitForEndOfFrame() { return {WaitKind::EndOfFrame, 0.0, {}}; }
/// Resumes in the next physics step, after the FixedUpdate hooks.
inline detail::WaitAwaiter WaitForFixedUpdate() { return {WaitKind::FixedUpdate, 0.0, {}}; }
/// Resumes in the first update pass (from the next frame on) where `predicate` is true.
inline detail::WaitAwaiter WaitUntil(std::function<bool()> predicate) {
    return {WaitKind::Until, 0.0, std::move(predicate)};
}
/// Resumes in the first update pass (from the next frame on) where `predicate` is false.
inline detail::WaitAwaiter WaitWhile(std::function<bool()> predicate) {
    return {WaitKind::While, 0.0, std::move(predicate)};
}

}  // namespace engine
