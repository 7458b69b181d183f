#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "game/network/NetworkHelper.h"

namespace game {

class hv_ManagedBehaviour;
class hv_UpdateManager;

/// Bits of the four managed hooks a class overrides.
enum ManagedHookBits : uint8_t {
    ManagedOnUpdate = 1u << 0,
    ManagedOnFixedUpdate = 1u << 1,
    ManagedOnLateUpdate = 1u << 2,
    ManagedOnSlowUpdate = 1u << 3,
    ManagedAllHooks = 0x0F,
};

/// The four managed hooks as indexes.
enum class ManagedHookSlot : uint8_t { Update, FixedUpdate, LateUpdate, SlowUpdate, Count };

/// Which managed hooks a class overrides, and the class the answer was made for.
struct ManagedHookInfo {
    uint8_t mask = 0;
    std::type_index type = typeid(void);
};

/// The hook bits for the member-pointer types of a class's four hooks: a hook counts as overridden when the
/// class that declares the version found is not hv_ManagedBehaviour itself.
template <class U, class F, class L, class S>
inline constexpr uint8_t
        ManagedHookMask = (std::is_same_v<U, void (hv_ManagedBehaviour::*)()> ? 0 : ManagedOnUpdate) |
                          (std::is_same_v<F, void (hv_ManagedBehaviour::*)()> ? 0 : ManagedOnFixedUpdate) |
                          (std::is_same_v<L, void (hv_ManagedBehaviour::*)()> ? 0 : ManagedOnLateUpdate) |
                          (std::is_same_v<S, void (hv_ManagedBehaviour::*)()> ? 0 : ManagedOnSlowUpdate);

/// Declares, inside the body of every class derived from hv_ManagedBehaviour, which of the four managed hooks
/// that class overrides (worked out at compile time). A class that leaves it out is enrolled for all four
/// hooks with a warning, so a forgotten declaration costs calls, never lost ones.
#define HV_MANAGED_HOOKS(Class)                                                                                        \
    ::game::ManagedHookInfo managedHooks() const override {                                                            \
        return {::game::ManagedHookMask<decltype(&Class::OnUpdate), decltype(&Class::OnFixedUpdate),                   \
                                        decltype(&Class::OnLateUpdate), decltype(&Class::OnSlowUpdate)>,               \
                std::type_index(typeid(Class))};                                                                       \
    }

/// Base of the game components that take their per-frame calls from the scene's hv_UpdateManager instead of
/// the engine. It is a networked component (hv_NetworkHelper), which costs nothing on objects without a view.
/// Subclasses that override Awake, OnEnable, OnDisable or OnDestroy call the base version.
class hv_ManagedBehaviour : public hv_NetworkHelper {
public:
    /// True while the component is enrolled with the dispatcher (or would be, when the scene has none).
    bool isRegister() const { return m_isRegister; }

    /// Which hooks this object's class overrides (see HV_MANAGED_HOOKS).
    virtual ManagedHookInfo managedHooks() const { return {0, std::type_index(typeid(hv_ManagedBehaviour))}; }
    /// The hook bits the dispatcher uses for this object: managedHooks() of its own class, or all four when
    /// its class did not declare them.
    uint8_t EffectiveHookMask() const;

protected:
    friend class hv_UpdateManager;

    // A component disabled when it is created is enrolled when it is first enabled, not before.
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnEnable() override;

    virtual void OnUpdate() {}
    virtual void OnFixedUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnSlowUpdate() {}

private:
    void Enrol();
    void Withdraw();

    bool m_isRegister = false;
    // The dispatcher's pass that last called each hook, so one pass calls a component once.
    uint64_t m_lastPass[static_cast<size_t>(ManagedHookSlot::Count)] = {};
};

}  // namespace game
