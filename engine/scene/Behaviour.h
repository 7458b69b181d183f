#pragma once
#include <functional>
#include <map>
#include <string>

#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"

namespace engine {

class Collider;
struct Collision;
struct ControllerColliderHit;

/// A component that can be enabled and disabled and takes per-frame calls, routines and named delayed calls.
class Behaviour : public Component {
public:
    bool enabled() const { return m_enabled; }
    void setEnabled(bool value);
    bool isActiveAndEnabled() const;
    bool isEnabledSelf() const override { return m_enabled; }
    /// True once Start ran.
    bool hasStarted() const { return m_started; }

    /// Runs the routine at once up to its first wait; it then resumes as its waits are met.
    /// Refused (with a warning) when the object is inactive.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();

    /// Makes a member function callable by name through Invoke/InvokeRepeating.
    void DefineInvokable(const std::string& name, std::function<void()> function);
    void Invoke(const std::string& name, float delaySeconds);
    void InvokeRepeating(const std::string& name, float firstSeconds, float everySeconds);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;
    bool IsInvoking() const;

    // Physics messages: sent to the active, enabled behaviours of the objects involved (and of the rigid
    // body's object when the collider sits below it).
    virtual void OnTriggerEnter(Collider& other) { (void)other; }
    virtual void OnTriggerStay(Collider& other) { (void)other; }
    virtual void OnTriggerExit(Collider& other) { (void)other; }
    virtual void OnCollisionEnter(const Collision& collision) { (void)collision; }
    virtual void OnCollisionStay(const Collision& collision) { (void)collision; }
    virtual void OnCollisionExit(const Collision& collision) { (void)collision; }
    virtual void OnControllerColliderHit(const ControllerColliderHit& hit) { (void)hit; }
    // Application messages.
    virtual void OnApplicationQuit() {}
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationFocus(bool focused) { (void)focused; }

protected:
    friend class World;
    virtual void Start() {}
    // The defaults tell the world that the class does not take the call, so it stops asking.
    virtual void Update();
    virtual void FixedUpdate();
    virtual void LateUpdate();

private:
    friend class Scheduler;
    bool m_enabled = true;
    bool m_started = false;
    bool m_startQueued = false;
    uint8_t m_unusedHooks = 0;          // bit per per-frame hook the class does not override
    int m_listIndex[3] = {-1, -1, -1};  // position in the world's per-frame lists
    std::map<std::string, std::function<void()>> m_invokables;
};

}  // namespace engine
