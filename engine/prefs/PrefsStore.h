#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/World.h"
#include "engine/resources/Result.h"

namespace engine {

/// The stored settings of one world: typed int, float and text values by key, kept in one JSON file.
/// The file is read on first use, written by Save() and, when something changed since, when the world
/// ends. Writes are atomic (a temporary file of its own beside it, flushed to disk, renamed over the old one). A
/// damaged file is kept aside as "<file>.bad", a warning names it, and the values start empty.
/// With WorldConfig::persistPrefs false nothing is read or written. Worlds that share one file each write
/// all their values: the last save wins.
class PrefsStore : public WorldSystem {
public:
    using Value = std::variant<int, float, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;

    explicit PrefsStore(World& world);
    /// Saves unsaved changes.
    ~PrefsStore() override;

    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    /// The stored value, or `defaultValue` when the key is missing or holds another type.
    int GetInt(std::string_view key, int defaultValue = 0);
    float GetFloat(std::string_view key, float defaultValue = 0.0f);
    std::string GetString(std::string_view key, std::string_view defaultValue = {});
    bool HasKey(std::string_view key);
    void DeleteKey(std::string_view key);
    void DeleteAll();
    /// Writes every value to the file now. False (and an error in the log) when the file cannot be written.
    bool Save();

    /// The file; empty when its place is unknown.
    const std::string& path() const { return m_path; }
    bool persistent() const { return m_persistent; }
    bool hasUnsavedChanges() const { return m_dirty; }
    const Values& values();

    /// The file's text for `values`: {"version":1,"values":{"key":{"t":"int","v":3}, ...}}.
    static std::string Serialize(const Values& values);
    /// Reads a file's text; the error names what is wrong. Never throws: numbers beyond a double, floats beyond a
    /// float and nesting past MaxJsonDepth are refused like syntax errors.
    static Result<Values> Parse(std::string_view text);

private:
    void EnsureLoaded();
    void Load();
    void Set(std::string_view key, Value value);
    const Value* Find(std::string_view key);
    Result<void> WriteAtomically(const std::string& text) const;

    std::string m_path;
    bool m_persistent = false;
    bool m_loaded = false;
    bool m_dirty = false;
    Values m_values;
};

}  // namespace engine
