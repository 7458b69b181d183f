#pragma once
// Stored-setting key formats and the bool-as-int rule shared by the settings toggles and the effects.
#include <string>
#include <string_view>

namespace game {

/// Stored key of the player's name.
inline constexpr std::string_view PlayerNameStoredKey = "qarn.game.username";

/// "{company}.{product}.{key}": the per-device key of a short setting name ("hv-games.hv-arena.bloom").
std::string GetUniqueKey(std::string_view key);
/// The stored int under `key` (default: `defaultValue` as 1 or 0); true exactly when it is 1.
bool GetBoolPrefs(std::string_view key, bool defaultValue);
/// Stores 1 for true, 0 for false.
void SetBoolPrefs(std::string_view key, bool value);
/// "{storedPlayerName}.qarn.coins": the user-coins key, built from the stored player name.
std::string UserCoinsStoredKey();

}  // namespace game
