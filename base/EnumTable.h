#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "base/TextCompare.h"

namespace base {

/// One row of an EnumTable: a value and its name.
template <class T>
struct EnumEntry {
    T value;
    const char* name;
};

/// The names of an enumeration in one table, so the to-text, parse and number checks cannot drift apart.
/// Build it with MakeEnumTable<T>({{T::A, "A"}, ...}); the first row wins where names or values repeat.
template <class T, size_t N>
class EnumTable {
    static_assert(std::is_enum_v<T>);

public:
    using Entry = EnumEntry<T>;

    constexpr explicit EnumTable(const std::array<Entry, N>& entries) : m_entries(entries) {}

    /// The value's name, or `fallback` for a value outside the table.
    constexpr const char* ToString(T value, const char* fallback = "") const {
        const Entry* entry = Find(value);
        return entry ? entry->name : fallback;
    }
    /// The value with exactly this name.
    constexpr std::optional<T> Parse(std::string_view text) const {
        for (const Entry& entry : m_entries)
            if (text == entry.name) return entry.value;
        return std::nullopt;
    }
    /// The value whose name equals `text` in any ASCII letter case.
    constexpr std::optional<T> ParseIgnoreCase(std::string_view text) const {
        for (const Entry& entry : m_entries)
            if (EqualsIgnoreCase(text, entry.name)) return entry.value;
        return std::nullopt;
    }
    /// The value with this number, if the table names it (numbers outside the underlying type included).
    constexpr std::optional<T> FromInt(int64_t number) const {
        for (const Entry& entry : m_entries)
            if (static_cast<int64_t>(static_cast<std::underlying_type_t<T>>(entry.value)) == number) return entry.value;
        return std::nullopt;
    }
    /// True when the table names this value.
    constexpr bool IsValid(T value) const { return Find(value) != nullptr; }
    /// The row of this value, or nullptr.
    constexpr const Entry* Find(T value) const {
        for (const Entry& entry : m_entries)
            if (entry.value == value) return &entry;
        return nullptr;
    }
    /// True when no value and no name appears twice (checked by the tables with static_assert).
    constexpr bool IsUnambiguous() const {
        for (size_t i = 0; i < N; ++i)
            for (size_t j = i + 1; j < N; ++j)
                if (m_entries[i].value == m_entries[j].value ||
                    std::string_view(m_entries[i].name) == std::string_view(m_entries[j].name))
                    return false;
        return true;
    }

    constexpr size_t size() const { return N; }
    constexpr auto begin() const { return m_entries.begin(); }
    constexpr auto end() const { return m_entries.end(); }

private:
    std::array<Entry, N> m_entries;
};

/// An EnumTable from rows in braces: `constexpr auto Names = MakeEnumTable<Team>({{Team::None, "None"}, ...});`
template <class T, size_t N>
constexpr EnumTable<T, N> MakeEnumTable(const EnumEntry<T> (&entries)[N]) {
    std::array<EnumEntry<T>, N> rows{};
    for (size_t i = 0; i < N; ++i) rows[i] = entries[i];
    return EnumTable<T, N>(rows);
}

}  // namespace base
