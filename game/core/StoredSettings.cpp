/*
 * Builds the keys of stored settings and keeps booleans as the ints 1 and 0.
 */
#include "game/core/StoredSettings.h"

#include <fmt/format.h>

#include "engine/app/Application.h"
#include "engine/prefs/PlayerPrefs.h"

namespace game {

std::string GetUniqueKey(std::string_view key) {
    return fmt::format("{0}.{1}.{2}", engine::Application::companyName(), engine::Application::productName(), key);
}

bool GetBoolPrefs(std::string_view key, bool defaultValue) {
    // With nothing stored and a default of true, GetInt gives 1 and the result is true; a stored 2
    // reads as false.
    return engine::PlayerPrefs::GetInt(key, defaultValue ? 1 : 0) == 1;
}

void SetBoolPrefs(std::string_view key, bool value) { engine::PlayerPrefs::SetInt(key, value ? 1 : 0); }

std::string UserCoinsStoredKey() {
    return fmt::format("{0}.qarn.coins", engine::PlayerPrefs::GetString(PlayerNameStoredKey));
}

}  // namespace game
