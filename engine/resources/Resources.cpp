/*
 * Forwards untyped asset reads to the current world's resources system and logs a failed read as a
 * warning before returning the same result.
 */
#include "engine/resources/Resources.h"

namespace engine {

Result<std::string> Resources::LoadText(std::string_view name) {
    Result<std::string> text = system().LoadText(name);
    if (!text) Debug::LogWarning(text.error().message);
    return text;
}

Result<nlohmann::json> Resources::LoadJson(std::string_view name) {
    Result<nlohmann::json> json = system().LoadJson(name);
    if (!json) Debug::LogWarning(json.error().message);
    return json;
}

bool Resources::Exists(std::string_view name) { return system().Exists(name); }

}  // namespace engine
