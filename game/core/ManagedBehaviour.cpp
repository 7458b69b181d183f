/*
 * Keeps a component enrolled with the scene's dispatcher while it is enabled, and works out which
 * hook lists it belongs in. The lifecycle hooks end in Enrol or Withdraw, and m_isRegister makes
 * repeated calls to either harmless. The dispatcher asks for EffectiveHookMask when it adds the
 * component.
 */
#include "game/core/ManagedBehaviour.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "game/core/UpdateManager.h"

namespace game {

namespace {

// Classes already warned about in this world, so a missing declaration is reported once per class.
struct UndeclaredHookClasses {
    std::set<std::type_index> warned;
};

std::string ReadableName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

}  // namespace

uint8_t hv_ManagedBehaviour::EffectiveHookMask() const {
    const ManagedHookInfo info = managedHooks();
    const std::type_index own(typeid(*this));
    // The macro's answer is inherited, so a subclass without its own declaration reports its
    // parent's type here. The parent's mask could lack a hook the subclass overrides, so it is not
    // used.
    if (info.type == own) return info.mask;
    auto& warned = engine::WorldStatic<UndeclaredHookClasses>().warned;
    if (warned.insert(own).second)
        engine::Debug::LogWarningFormat(
                "{} does not declare HV_MANAGED_HOOKS({}); it is enrolled for every managed hook",
                ReadableName(typeid(*this)), ReadableName(typeid(*this)));
    return ManagedAllHooks;
}

void hv_ManagedBehaviour::Awake() {
    if (enabled()) Enrol();
}

void hv_ManagedBehaviour::OnEnable() { Enrol(); }

void hv_ManagedBehaviour::OnDisable() { Withdraw(); }

void hv_ManagedBehaviour::OnDestroy() { Withdraw(); }

void hv_ManagedBehaviour::Enrol() {
    // Awake and OnEnable can both arrive here; a second AddItem would append the component to its
    // lists twice.
    if (m_isRegister) return;
    hv_UpdateManager::AddItem(*this);
    m_isRegister = true;
}

void hv_ManagedBehaviour::Withdraw() {
    if (!m_isRegister) return;
    hv_UpdateManager::RemoveSpecificItem(*this);
    m_isRegister = false;
}

}  // namespace game
