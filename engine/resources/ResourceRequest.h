#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include "engine/resources/Result.h"

namespace engine {

/// An asset loading in the background of the world's frames (Resources::LoadAsync). It completes at the
/// start (BeginFrame) of the frame after the one it was asked for in: the file is read and parsed whole in
/// that step, so before isDone() nothing of it is visible and after it the asset is complete.
class ResourceRequest {
public:
    using Loader = std::function<Result<std::shared_ptr<const void>>()>;

    ResourceRequest(std::string name, std::type_index type, Loader loader)
            : m_name(std::move(name)), m_type(type), m_loader(std::move(loader)) {}

    const std::string& name() const { return m_name; }
    bool isDone() const { return m_done; }
    /// 0 while loading, 1 when done.
    float progress() const { return m_done ? 1.0f : 0.0f; }
    /// Done and loaded.
    bool succeeded() const { return m_done && m_asset != nullptr; }
    /// Why it failed; empty while loading and on success.
    const std::string& error() const { return m_error; }
    /// The asset once done; null before, on failure, or when T is not the type it was asked for as.
    template <class T>
    std::shared_ptr<const T> asset() const {
        if (!m_done || m_type != std::type_index(typeid(T))) return nullptr;
        return std::static_pointer_cast<const T>(m_asset);
    }

    /// Runs the load and completes the request (the resources system calls it).
    void Complete();

private:
    std::string m_name;
    std::type_index m_type;
    Loader m_loader;
    std::shared_ptr<const void> m_asset;
    std::string m_error;
    bool m_done = false;
};

}  // namespace engine
