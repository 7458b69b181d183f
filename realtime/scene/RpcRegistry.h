#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/World.h"
#include "engine/scene/Component.h"
#include "realtime/protocol/Value.h"
#include "realtime/scene/NetworkTypes.h"
#include "realtime/scene/RpcValue.h"

namespace realtime {

/// How one handler took a call.
enum class RpcInvokeResult : uint8_t {
    NotThisClass,    // the component is not of the handler's class
    WrongArguments,  // count or types differ from the handler's parameters
    Called,
};
const char* ToString(RpcInvokeResult result);

/// The remote-call handlers of one world, by method name and class. A class registers each name once (the
/// first registration wins; later ones of the same class and name are ignored), so components may register
/// from every instance's constructor or Awake.
class RpcRegistry {
public:
    using Invoker = std::function<RpcInvokeResult(engine::Component&, const ValueArray&, const MessageInfo&)>;
    struct Handler {
        std::type_index type;
        std::string signature;  // "(int32, Vector3)"
        Invoker invoke;
    };

    /// Adds a handler for (type, name); false when that class already has one.
    bool Add(std::type_index type, std::string_view name, std::string signature, Invoker invoke);
    bool Has(std::type_index type, std::string_view name) const;
    /// Every class's handler of a name, in registration order; null when no class registered it.
    const std::vector<Handler>* Find(std::string_view name) const;
    size_t nameCount() const { return m_byName.size(); }

private:
    std::map<std::string, std::vector<Handler>, std::less<>> m_byName;
};

namespace detail {

template <class... A>
struct RpcParams {
    static constexpr size_t Count = sizeof...(A);
    using Decayed = std::tuple<std::decay_t<A>...>;
    static constexpr bool HasInfo = [] {
        if constexpr (Count == 0)
            return false;
        else
            return std::is_same_v<std::tuple_element_t<Count - 1, Decayed>, MessageInfo>;
    }();
    static constexpr size_t WireCount = HasInfo ? Count - 1 : Count;

    template <size_t... I>
    static constexpr bool AllSupported(std::index_sequence<I...>) {
        return (IsRpcArgType<std::tuple_element_t<I, Decayed>>::value && ...);
    }
    static constexpr bool Supported = AllSupported(std::make_index_sequence<WireCount>{});
    static constexpr bool NoMutableRefs =
            ((!std::is_lvalue_reference_v<A> || std::is_const_v<std::remove_reference_t<A>>)&&...);

    template <size_t... I>
    static std::string Signature(std::index_sequence<I...>) {
        std::string out = "(";
        ((out += (I == 0 ? "" : ", "), out += RpcArg<std::tuple_element_t<I, Decayed>>::Name), ...);
        return out + ")";
    }
    template <size_t... I>
    static bool Match(const ValueArray& args, std::index_sequence<I...>) {
        return (RpcArg<std::tuple_element_t<I, Decayed>>::Matches(args[I]) && ...);
    }
    template <class C, class M, size_t... I>
    static void Call(C& target, M method, const ValueArray& args, const MessageInfo& info, std::index_sequence<I...>) {
        if constexpr (HasInfo)
            (target.*method)(RpcArg<std::tuple_element_t<I, Decayed>>::Read(args[I])..., info);
        else
            (target.*method)(RpcArg<std::tuple_element_t<I, Decayed>>::Read(args[I])...);
    }
};

template <class C, class M, class... A>
void RegisterRpcMethod(engine::World& world, std::string_view name, M method) {
    static_assert(std::is_base_of_v<engine::Component, C>, "remote-call handlers are member functions of components");
    using P = RpcParams<A...>;
    static_assert(P::Supported, "a remote-call parameter has a type the wire cannot carry (see RpcValue.h)");
    static_assert(P::NoMutableRefs, "remote-call parameters are values or const references");
    RpcRegistry& registry = world.Static<RpcRegistry>();
    const std::type_index type(typeid(C));
    if (registry.Has(type, name)) return;
    using Indices = std::make_index_sequence<P::WireCount>;
    registry.Add(type, name, P::Signature(Indices{}),
                 [method](engine::Component& component, const ValueArray& args, const MessageInfo& info) {
                     constexpr Indices indices{};
                     C* target = dynamic_cast<C*>(&component);
                     if (!target) return RpcInvokeResult::NotThisClass;
                     if (args.size() != P::WireCount || !P::Match(args, indices))
                         return RpcInvokeResult::WrongArguments;
                     P::Call(*target, method, args, info, indices);
                     return RpcInvokeResult::Called;
                 });
}

}  // namespace detail

/// Registers C::method as the handler of remote calls named `name` on the views of C's objects, in `world`.
/// Parameter types are deduced (see RpcValue.h); a trailing `const MessageInfo&` receives the call's info.
template <class C, class R, class... A>
void RegisterRpc(engine::World& world, std::string_view name, R (C::*method)(A...)) {
    detail::RegisterRpcMethod<C, R (C::*)(A...), A...>(world, name, method);
}
template <class C, class R, class... A>
void RegisterRpc(engine::World& world, std::string_view name, R (C::*method)(A...) const) {
    detail::RegisterRpcMethod<C, R (C::*)(A...) const, A...>(world, name, method);
}
/// As above in the current world (usable from a component's constructor).
template <class C, class R, class... A>
void RegisterRpc(std::string_view name, R (C::*method)(A...)) {
    RegisterRpc(engine::World::current(), name, method);
}
template <class C, class R, class... A>
void RegisterRpc(std::string_view name, R (C::*method)(A...) const) {
    RegisterRpc(engine::World::current(), name, method);
}

}  // namespace realtime
