/*
 * Static front for preferences that forwards each call unchanged to the PrefsStore of the current
 * world and holds no data itself.
 */
#include "engine/prefs/PlayerPrefs.h"

#include "engine/prefs/PrefsStore.h"

namespace engine {

// Looked up anew on each call, so calls follow whichever world is current at that moment; a cached
// reference would stay tied to the earlier one.
PrefsStore& PlayerPrefs::store() { return World::current().System<PrefsStore>(); }

void PlayerPrefs::SetInt(std::string_view key, int value) { store().SetInt(key, value); }
int PlayerPrefs::GetInt(std::string_view key, int defaultValue) { return store().GetInt(key, defaultValue); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { store().SetFloat(key, value); }
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) { return store().GetFloat(key, defaultValue); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { store().SetString(key, value); }
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    return store().GetString(key, defaultValue);
}
bool PlayerPrefs::HasKey(std::string_view key) { return store().HasKey(key); }
void PlayerPrefs::DeleteKey(std::string_view key) { store().DeleteKey(key); }
void PlayerPrefs::DeleteAll() { store().DeleteAll(); }
bool PlayerPrefs::Save() { return store().Save(); }

}  // namespace engine
