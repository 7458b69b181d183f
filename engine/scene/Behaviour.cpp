/*
 * Gives a component its enabled flag, per-frame hooks, coroutines and named delayed calls. The
 * timing work is left to the world's scheduler, which gets this behaviour as the owner of new
 * routines and invokes. Changes of the enabled flag are reported to the world.
 */
#include "engine/scene/Behaviour.h"

#include "engine/core/Debug.h"
#include "engine/routines/Scheduler.h"
#include "engine/scene/GameObject.h"

namespace engine {

// Runs when a class does not override the hook, or when an override calls the base version. A
// class that overrides only LateUpdate ends up with bits 0 and 1 set, a mask of 3.
void Behaviour::Update() { m_unusedHooks |= 1u << 0; }
void Behaviour::FixedUpdate() { m_unusedHooks |= 1u << 1; }
void Behaviour::LateUpdate() { m_unusedHooks |= 1u << 2; }

void Behaviour::setEnabled(bool value) {
    if (m_enabled == value) return;
    m_enabled = value;
    // Sent after the flag is stored, so isActiveAndEnabled already gives the new answer during the
    // notification.
    world().NotifyEnabledChanged(*this);
}

bool Behaviour::isActiveAndEnabled() const { return m_enabled && gameObject().activeInHierarchy(); }

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
    if (!gameObject().activeInHierarchy()) {
        Debug::LogWarning("Routine not started: object '" + gameObject().name() + "' is inactive");
        return {};
    }
    return world().scheduler().Start(*this, std::move(routine));
}

void Behaviour::StopCoroutine(RoutineHandle handle) { world().scheduler().Stop(handle); }
void Behaviour::StopAllCoroutines() { world().scheduler().StopAll(*this); }

void Behaviour::DefineInvokable(const std::string& name, std::function<void()> function) {
    m_invokables[name] = std::move(function);
}

void Behaviour::Invoke(const std::string& name, float delaySeconds) {
    // The repeat interval of -1 stands for a single call; InvokeRepeating refuses such a value, so
    // the two cannot be confused.
    world().scheduler().Invoke(*this, name, delaySeconds, -1.0f);
}

void Behaviour::InvokeRepeating(const std::string& name, float firstSeconds, float everySeconds) {
    if (everySeconds <= 0.0f) {
        Debug::LogError("InvokeRepeating of '" + name + "' needs a repeat rate above 0");
        return;
    }
    world().scheduler().Invoke(*this, name, firstSeconds, everySeconds);
}

void Behaviour::CancelInvoke(const std::string& name) { world().scheduler().CancelInvoke(*this, name); }
void Behaviour::CancelInvoke() { world().scheduler().CancelAllInvokes(*this); }
bool Behaviour::IsInvoking(const std::string& name) const { return world().scheduler().IsInvoking(*this, name); }
bool Behaviour::IsInvoking() const { return world().scheduler().IsInvokingAny(*this); }

}  // namespace engine
