/*
 * Builds and parses the tables carried by the kill-feed, waiting-room ready and waiting-room sync
 * events. Each builder and its reader share the same keys and value types, so a change to one side
 * has to be made on the other. The readers fetch required values through one helper, which logs a
 * missing key itself and leaves complaints about a wrong type to the typed reader it calls. The
 * kill-feed and ready readers give a complete result or none, while the sync reader drops bad
 * items one by one and keeps the rest.
 */
#include "game/network/NetworkEventPayloads.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/core/Debug.h"
#include "game/network/PropertiesKeys.h"
#include "game/network/PropertyReaders.h"

namespace game {

namespace {

using realtime::HashKey;
using realtime::Hashtable;
using realtime::Value;

constexpr std::string_view KillFeedWhere = "kill-feed event";

// Reads one required value; a missing one is logged here (mistyped ones by the reader).
template <class T, class Read>
bool Require(const Hashtable& content, std::string_view key, std::string_view where, T& out, Read read) {
    // The reader gives nullopt both for an absent key and for a refused value. `out` is assigned
    // only on success, so after a failure it still holds what the caller put there.
    std::optional<T> value = read(content, key, where);
    if (value) {
        out = std::move(*value);
        return true;
    }
    // The key is looked up again to tell the two failures apart; without this test a mistyped
    // value would be reported twice, the second time wrongly as missing.
    if (!content.Contains(HashKey(key))) WarnOnce(fmt::format("{}: \"{}\" is missing", where, key));
    return false;
}

bool RequireText(const Hashtable& c, std::string_view key, std::string& out) {
    return Require(c, key, KillFeedWhere, out, ReadText);
}

bool RequireTeam(const Hashtable& c, Team& out) {
    return Require(c, KillFeedKeys::Team, KillFeedWhere, out, ReadEnumNumber<Team>);
}

}  // namespace

// ---------------------------------------------------------------------------------------------- 106

Hashtable MakeWeaponKillContent(std::string_view killer, std::string_view killed, int32_t gunID, Team killerTeam,
                                bool byHeadshot) {
    Hashtable content;
    content.Set(HashKey(KillFeedKeys::Killer), Value(killer));
    content.Set(HashKey(KillFeedKeys::Killed), Value(killed));
    content.Set(HashKey(KillFeedKeys::GunId), Value(gunID));
    content.Set(HashKey(KillFeedKeys::Team), EnumNumberValue(killerTeam));
    content.Set(HashKey(KillFeedKeys::HeadShot), Value(byHeadshot));
    content.Set(HashKey(KillFeedKeys::MessageType), EnumNumberValue(KillFeedMessageType::WeaponKillEvent));
    return content;
}

Hashtable MakeTeamHighlightContent(std::string_view teamHighlightMessage, std::string_view normalMessage,
                                   Team playerTeam) {
    Hashtable content;
    content.Set(HashKey(KillFeedKeys::Killer), Value(teamHighlightMessage));
    content.Set(HashKey(KillFeedKeys::Message), Value(normalMessage));
    content.Set(HashKey(KillFeedKeys::Team), EnumNumberValue(playerTeam));
    content.Set(HashKey(KillFeedKeys::MessageType), EnumNumberValue(KillFeedMessageType::TeamHighlightMessage));
    return content;
}

Hashtable MakeMessageContent(std::string_view message) {
    Hashtable content;
    content.Set(HashKey(KillFeedKeys::Message), Value(message));
    content.Set(HashKey(KillFeedKeys::MessageType), EnumNumberValue(KillFeedMessageType::Message));
    return content;
}

std::optional<KillFeed> ReadKillFeedContent(const Hashtable& content) {
    // The kind is read first because it decides which other keys are required. Keys that belong to
    // another kind are not looked at.
    KillFeedMessageType kind{};
    if (!Require(content, KillFeedKeys::MessageType, KillFeedWhere, kind, ReadEnumNumber<KillFeedMessageType>))
        return std::nullopt;
    KillFeed feed;
    feed.messageType = kind;
    bool ok = true;
    switch (kind) {
    case KillFeedMessageType::WeaponKillEvent:
        // The chain stops at the first value that fails, so one bad content reports one problem:
        // without "killed", the gun, team and headshot are not read.
        ok = RequireText(content, KillFeedKeys::Killer, feed.Killer) &&
             RequireText(content, KillFeedKeys::Killed, feed.Killed) &&
             Require(content, KillFeedKeys::GunId, KillFeedWhere, feed.GunID, ReadInt) &&
             RequireTeam(content, feed.KillerTeam) &&
             Require(content, KillFeedKeys::HeadShot, KillFeedWhere, feed.HeadShot, ReadBool);
        break;
    case KillFeedMessageType::TeamHighlightMessage:
        // The highlighted text travels under the killer key and ends up in feed.Killer, so for
        // this kind that field need not be the name of someone who made a kill.
        ok = RequireText(content, KillFeedKeys::Killer, feed.Killer) &&
             RequireText(content, KillFeedKeys::Message, feed.Message) && RequireTeam(content, feed.KillerTeam);
        break;
    case KillFeedMessageType::Message: ok = RequireText(content, KillFeedKeys::Message, feed.Message); break;
    }
    // A feed filled halfway is discarded here, so callers do not meet one with default values in
    // its required fields.
    if (!ok) return std::nullopt;
    return feed;
}

// ---------------------------------------------------------------------------------------------- 102

Hashtable MakeWaitingReadyContent(bool ready, int32_t actorNumber) {
    Hashtable content;
    // Sent as an int and not as a bool, because the reader takes it with ReadInt and accepts just
    // 0 and 1.
    content.Set(HashKey(PropertiesKeys::WaitingState), Value(int32_t{ready ? 1 : 0}));
    content.Set(HashKey(PropertiesKeys::PlayerID), Value(actorNumber));
    return content;
}

std::optional<WaitingReadyContent> ReadWaitingReadyContent(const Hashtable& content) {
    constexpr std::string_view where = "waiting-room ready event";
    // Tested apart from Require, which would log a warning for the missing key.
    if (!content.Contains(HashKey(PropertiesKeys::WaitingState))) return std::nullopt;
    const std::optional<int32_t> state = ReadInt(content, PropertiesKeys::WaitingState, where);
    if (!state) return std::nullopt;
    if (*state != 0 && *state != 1) {
        WarnRefusedValue(where, PropertiesKeys::WaitingState, Value(*state), "expected 0 or 1");
        return std::nullopt;
    }
    WaitingReadyContent out;
    out.ready = *state == 1;
    if (!Require(content, PropertiesKeys::PlayerID, where, out.actorNumber, ReadInt)) return std::nullopt;
    // Also refuses 0, the default that stands for no actor in WaitingReadyContent.
    if (out.actorNumber <= 0) {
        WarnRefusedValue(where, PropertiesKeys::PlayerID, Value(out.actorNumber), "not an actor number");
        return std::nullopt;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------- 103

Hashtable MakeWaitingInitialSyncContent(const std::vector<int32_t>& readyActors) {
    Hashtable content;
    content.Set(HashKey(PropertiesKeys::PlayerID), Value(fmt::format("{}", fmt::join(readyActors, ","))));
    return content;
}

std::vector<int32_t> ReadWaitingInitialSyncContent(const Hashtable& content) {
    constexpr std::string_view where = "waiting-room initial sync";
    std::vector<int32_t> actors;
    std::string text;
    if (!Require(content, PropertiesKeys::PlayerID, where, text, ReadText)) return actors;
    size_t start = 0;
    // Runs while start equals the size too, so an empty text makes one pass with an empty item and
    // yields no actors. For "3,,7" the items are "3", "" and "7"; the last one ends at 4, start
    // becomes 5 and the loop stops.
    while (start <= text.size()) {
        const size_t end = std::min(text.find(',', start), text.size());
        const std::string_view item = std::string_view(text).substr(start, end - start);
        start = end + 1;
        if (item.empty()) continue;
        int32_t actor = 0;
        const auto [last, error] = std::from_chars(item.data(), item.data() + item.size(), actor);
        // from_chars stops at the first character that does not fit, so "12x" parses as 12 without
        // an error; comparing `last` with the item's end refuses it. A number too large for
        // int32_t comes back as an error.
        if (error != std::errc() || last != item.data() + item.size() || actor <= 0) {
            WarnRefusedValue(where, PropertiesKeys::PlayerID, Value(std::string(item)), "not an actor number");
            continue;
        }
        // Keeps the first occurrence, so "3,7,3" gives 3 and 7.
        if (std::find(actors.begin(), actors.end(), actor) == actors.end()) actors.push_back(actor);
    }
    return actors;
}

}  // namespace game
