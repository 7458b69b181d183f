#pragma once
#include <nlohmann/json.hpp>

#include "engine/resources/Result.h"

namespace engine {

/// How an asset type is built from its JSON file; specialise it for each type Resources::Load<T> serves:
///
///     template <> struct engine::AssetParser<game::GameData> {
///         static engine::Result<game::GameData> Parse(const nlohmann::json& json);
///     };
///
/// The error text should name the field that is wrong; Resources prefixes the file name. Exceptions that
/// escape Parse are caught and reported the same way.
template <class T>
struct AssetParser;

/// The document itself.
template <>
struct AssetParser<nlohmann::json> {
    static Result<nlohmann::json> Parse(const nlohmann::json& json) { return json; }
};

} // namespace engine
