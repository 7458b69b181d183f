#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/resources/ResourceRequest.h"
#include "engine/resources/Result.h"

namespace engine {

/// The asset folder of a world: `config.assetsDir` when set, else DefaultAssetsDir("assets") ($HV_ASSETS, the
/// installed kit's assets, ./assets).
std::string ResolveAssetsDir(const WorldConfig& config);

/// The assets of one world: reading files from its asset folder, the typed asset cache and the requests
/// loading in the background. Read through the Resources facade.
class ResourcesSystem : public WorldSystem {
public:
    explicit ResourcesSystem(World& world);
    /// Completes requests at BeginFrame, after input.
    int order() const override { return -500; }
    void OnPhase(FramePhase phase, float deltaTime) override;

    const std::string& assetsDir() const { return m_assetsDir; }

    /// The file of asset `name` with `extension` (".json"); an error for names that leave the asset folder
    /// (absolute, "..", backslashes) or are empty.
    Result<std::string> PathOf(std::string_view name, std::string_view extension) const;
    Result<std::string> LoadText(std::string_view name) const;
    Result<nlohmann::json> LoadJson(std::string_view name) const;
    bool Exists(std::string_view name) const;

    std::shared_ptr<const void> FindCached(std::type_index type, std::string_view name) const;
    void StoreCached(std::type_index type, std::string_view name, std::shared_ptr<const void> asset);
    bool IsCached(std::type_index type, std::string_view name) const { return FindCached(type, name) != nullptr; }
    /// Drops cached assets nobody else holds; returns how many.
    size_t UnloadUnused();
    /// Drops every cached asset of that name (holders keep theirs); returns how many.
    size_t Unload(std::string_view name);
    size_t cachedCount() const { return m_cache.size(); }

    void Enqueue(std::shared_ptr<ResourceRequest> request);
    size_t pendingCount() const { return m_pending.size(); }

private:
    Result<std::string> ReadFile(const std::string& path, const std::string& shownName) const;

    std::string m_assetsDir;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> m_cache;
    std::vector<std::shared_ptr<ResourceRequest>> m_pending;
};

}  // namespace engine
