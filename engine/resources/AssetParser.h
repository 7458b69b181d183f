#pragma once
#include <optional>
#include <string>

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

/// Deepest nesting of arrays and objects that asset, map and stored settings files may have (a flat object is
/// depth 1). Parsers refuse deeper documents before walking them, since copying, printing and comparing JSON
/// recurse once per level.
inline constexpr int MaxJsonDepth = 64;

namespace detail {
// True when `json` holds an array or object more than `levels` deep; then `path` ends up naming it (built only
// on the way back out, so that sound documents cost no text).
inline bool NestsDeeperThan(const nlohmann::json& json, int levels, std::string& path) {
    if (!json.is_structured()) return false;
    if (levels <= 0) return true;
    if (json.is_array()) {
        for (size_t i = 0; i < json.size(); ++i)
            if (NestsDeeperThan(json[i], levels - 1, path)) {
                path.insert(0, "[" + std::to_string(i) + "]");
                return true;
            }
        return false;
    }
    for (auto it = json.begin(); it != json.end(); ++it)
        if (NestsDeeperThan(*it, levels - 1, path)) {
            path.insert(0, "." + it.key());
            return true;
        }
    return false;
}
}  // namespace detail

/// The path ("a.b[2]") of the first array or object nested deeper than `maxDepth` inside `json`, or nullopt when
/// there is none. Looks at most `maxDepth` + 1 levels down, so it is safe on any document.
inline std::optional<std::string> FindTooDeepJson(const nlohmann::json& json, int maxDepth = MaxJsonDepth) {
    std::string path;
    if (!detail::NestsDeeperThan(json, maxDepth, path)) return std::nullopt;
    if (path.empty()) return std::string("(document)");
    return path.front() == '.' ? path.substr(1) : path;
}

/// The error text for a document refused by FindTooDeepJson.
inline std::string TooDeepJsonError(const std::string& path, int maxDepth = MaxJsonDepth) {
    return path + ": nested deeper than " + std::to_string(maxDepth) + " levels of arrays and objects";
}

}  // namespace engine
