/*
 * Reads typed values out of property tables and logs the ones it refuses. The public readers pass
 * their type and its display name to ReadExactly, which sends a mismatch through WarnRefusedValue
 * to WarnOnce. The texts already logged are kept per world, so the complete message decides what
 * counts as a repeat.
 */
#include "game/network/PropertyReaders.h"

#include <set>

#include "engine/core/Debug.h"
#include "engine/core/World.h"

namespace game {

namespace {

// The refusals a world has logged; forgotten wholesale past a bound, so memory stays small.
struct LoggedRefusals {
    std::set<std::string> texts;
};
constexpr size_t MaxRememberedRefusals = 512;

// Values are shown shortened: a hostile client may write long texts.
constexpr size_t MaxShownValueChars = 64;

// A text of 100 chars becomes its first 64 plus "...". Long values that differ only after that
// point therefore give the same warning and are logged once.
std::string ShortForm(const realtime::Value& value) {
    std::string text = value.ToString();
    if (text.size() > MaxShownValueChars) text = text.substr(0, MaxShownValueChars) + "...";
    return text;
}

template <class T>
std::optional<T> ReadExactly(const realtime::Hashtable& table, std::string_view key, std::string_view where,
                             std::string_view expected) {
    const realtime::Value* value = table.Find(realtime::HashKey(key));
    if (!value) return std::nullopt;
    // The stored type has to match: an Int32 under a key read as Float32 is refused, not
    // converted.
    if (const T* held = value->TryGet<T>()) return *held;
    WarnRefusedValue(where, key, *value,
                     std::string("expected ") + std::string(expected) + ", found " + realtime::ToString(value->type()));
    return std::nullopt;
}

}  // namespace

void WarnOnce(std::string text) {
    // Without a current world there is nowhere to remember texts, so the warning is logged on
    // every call.
    if (engine::World* world = engine::World::currentOrNull()) {
        std::set<std::string>& logged = world->Static<LoggedRefusals>().texts;
        if (logged.count(text)) return;
        // Clearing before the insert keeps the set at 512 texts or fewer; after it, an earlier
        // refusal can be logged once more.
        if (logged.size() >= MaxRememberedRefusals) logged.clear();
        logged.insert(text);
    }
    engine::Debug::LogWarning(text);
}

void WarnRefusedValue(std::string_view where, std::string_view key, const realtime::Value& value,
                      std::string_view why) {
    WarnOnce(fmt::format("{}: \"{}\" = {} refused ({})", where, key, ShortForm(value), why));
}

std::optional<int32_t> ReadInt(const realtime::Hashtable& table, std::string_view key, std::string_view where) {
    return ReadExactly<int32_t>(table, key, where, "Int32");
}

std::optional<bool> ReadBool(const realtime::Hashtable& table, std::string_view key, std::string_view where) {
    return ReadExactly<bool>(table, key, where, "Bool");
}

std::optional<float> ReadFloat(const realtime::Hashtable& table, std::string_view key, std::string_view where) {
    return ReadExactly<float>(table, key, where, "Float32");
}

std::optional<std::string> ReadText(const realtime::Hashtable& table, std::string_view key, std::string_view where) {
    return ReadExactly<std::string>(table, key, where, "Text");
}

int32_t ReadIntOr(const realtime::Hashtable& table, std::string_view key, int32_t fallback, std::string_view where) {
    // A stored 0 is returned as 0; the fallback stands in only for an empty result.
    return ReadInt(table, key, where).value_or(fallback);
}

}  // namespace game
