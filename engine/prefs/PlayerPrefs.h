#pragma once
#include <string>
#include <string_view>

namespace engine {

class PrefsStore;

/// The current world's stored settings (see PrefsStore). Keys are case-sensitive; a key read as another
/// type than it was stored with gives the default.
struct PlayerPrefs {
    static void SetInt(std::string_view key, int value);
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetFloat(std::string_view key, float value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static void SetString(std::string_view key, std::string_view value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    /// Writes the file now; false when it could not be written (logged).
    static bool Save();
    static PrefsStore& store();
};

}  // namespace engine
