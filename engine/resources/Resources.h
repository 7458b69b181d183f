#pragma once
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/resources/AssetParser.h"
#include "engine/resources/ResourceRequest.h"
#include "engine/resources/ResourcesSystem.h"
#include "engine/resources/Result.h"

namespace engine {

/// The current world's assets. Names have no extension and use '/' for folders: "GameData" is
/// <assets>/GameData.json, "maps/arena" is <assets>/maps/arena.json. Names that leave the asset folder are
/// refused. Failures come back as errors naming the file (and are logged as warnings); nothing throws.
struct Resources {
    /// The text of <name>.txt, .json, .md, .csv or .xml (the first that exists).
    static Result<std::string> LoadText(std::string_view name);
    /// The parsed <name>.json; a malformed file's error gives the line and column.
    static Result<nlohmann::json> LoadJson(std::string_view name);
    /// Whether a text or JSON asset of that name exists.
    static bool Exists(std::string_view name);

    /// The asset parsed by AssetParser<T>, cached per world: the first call reads and parses the file, later
    /// calls share that object until it is unloaded. Failures are not cached.
    template <class T = nlohmann::json>
    static Result<std::shared_ptr<const T>> Load(std::string_view name);
    /// Loads Load<T>(name) in the background; the request completes at the next frame's start.
    template <class T = nlohmann::json>
    static std::shared_ptr<ResourceRequest> LoadAsync(std::string_view name);
    template <class T>
    static bool IsCached(std::string_view name) {
        return system().IsCached(std::type_index(typeid(T)), name);
    }
    /// Drops cached assets that nothing else holds; returns how many.
    static size_t UnloadUnusedAssets() { return system().UnloadUnused(); }
    /// Drops the cached assets of that name (objects already handed out stay valid); returns how many.
    static size_t Unload(std::string_view name) { return system().Unload(name); }

    static const std::string& assetsDir() { return system().assetsDir(); }
    static ResourcesSystem& system() { return World::current().System<ResourcesSystem>(); }
};

template <class T>
Result<std::shared_ptr<const T>> Resources::Load(std::string_view name) {
    ResourcesSystem& resources = system();
    const std::type_index type(typeid(T));
    if (std::shared_ptr<const void> cached = resources.FindCached(type, name))
        return std::static_pointer_cast<const T>(cached);
    Result<nlohmann::json> json = resources.LoadJson(name);
    if (!json) {
        Debug::LogWarning(json.error().message);
        return Failure(json.error());
    }
    std::string error;
    try {
        Result<T> parsed = AssetParser<T>::Parse(*json);
        if (parsed) {
            auto asset = std::make_shared<const T>(std::move(parsed).value());
            resources.StoreCached(type, name, asset);
            return std::shared_ptr<const T>(std::move(asset));
        }
        error = parsed.error().message;
    } catch (const std::exception& e) {
        error = e.what();
    }
    error = std::string(name) + ".json: " + error;
    Debug::LogWarning(error);
    return Failure(std::move(error));
}

template <class T>
std::shared_ptr<ResourceRequest> Resources::LoadAsync(std::string_view name) {
    auto request =
            std::make_shared<ResourceRequest>(std::string(name), std::type_index(typeid(T)),
                                              [name = std::string(name)]() -> Result<std::shared_ptr<const void>> {
                                                  Result<std::shared_ptr<const T>> loaded = Load<T>(name);
                                                  if (!loaded) return Failure(loaded.error());
                                                  return std::shared_ptr<const void>(*loaded);
                                              });
    system().Enqueue(request);
    return request;
}

}  // namespace engine
