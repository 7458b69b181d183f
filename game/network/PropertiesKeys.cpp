/*
 * Builds the key that needs the product name at run time and forwards the rest to the shared
 * stored settings.
 */
#include "game/network/PropertiesKeys.h"

#include <fmt/format.h>

#include "engine/app/Application.h"

namespace game {

std::string PropertiesKeys::UserCoins() { return UserCoinsStoredKey(); }

std::string PropertiesKeys::PlayerClassKey() {
    return fmt::format("{0}.playerclass", engine::Application::productName());
}

// Without the game:: qualifier the name would find this member, which would then call itself.
std::string PropertiesKeys::GetUniqueKey(std::string_view key) { return game::GetUniqueKey(key); }

bool PropertiesKeys::GetBoolPrefs(std::string_view key, bool defaultValue) {
    return game::GetBoolPrefs(key, defaultValue);
}

void PropertiesKeys::SetBoolPrefs(std::string_view key, bool value) { game::SetBoolPrefs(key, value); }

}  // namespace game
