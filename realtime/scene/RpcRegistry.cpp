/*
 * Keeps the handlers in a map from method name to a list that holds at most one entry per class.
 * Add turns down a second entry for the same class and an empty invoker, so a handler that is
 * found can be called without a null check.
 */
#include "realtime/scene/RpcRegistry.h"

#include <algorithm>

namespace realtime {

const char* ToString(RpcInvokeResult result) {
    switch (result) {
    case RpcInvokeResult::NotThisClass: return "NotThisClass";
    case RpcInvokeResult::WrongArguments: return "WrongArguments";
    case RpcInvokeResult::Called: return "Called";
    }
    return "?";
}

bool RpcRegistry::Add(std::type_index type, std::string_view name, std::string signature, Invoker invoke) {
    if (Has(type, name) || !invoke) return false;
    auto it = m_byName.find(name);
    if (it == m_byName.end()) it = m_byName.emplace(std::string(name), std::vector<Handler>{}).first;
    it->second.push_back(Handler{type, std::move(signature), std::move(invoke)});
    return true;
}

bool RpcRegistry::Has(std::type_index type, std::string_view name) const {
    const std::vector<Handler>* handlers = Find(name);
    return handlers &&
           std::any_of(handlers->begin(), handlers->end(), [&](const Handler& h) { return h.type == type; });
}

// The pointer leads into the map's own vector: a later Add under the same name may move its
// elements, so keep no Handler reference across registrations.
const std::vector<RpcRegistry::Handler>* RpcRegistry::Find(std::string_view name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : &it->second;
}

}  // namespace realtime
