#pragma once
// The contents of the game's custom events (codes in PropertiesKeys): builders for the senders and checked
// readers for the receivers. Contents come from other clients, so a reader refuses a content with a missing
// or mistyped value, or an enumeration number outside its enumeration, with a logged warning, and the event
// is dropped; it never throws or aborts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/Records.h"
#include "realtime/protocol/Value.h"

namespace game {

/// Payload keys of the kill-feed event (106).
struct KillFeedKeys {
    static constexpr std::string_view MessageType = "mt";     // int: KillFeedMessageType number
    static constexpr std::string_view Killer = "killer";      // text
    static constexpr std::string_view Killed = "killed";      // text
    static constexpr std::string_view GunId = "gunid";        // int
    static constexpr std::string_view Team = "team";          // int: Team number
    static constexpr std::string_view HeadShot = "headshot";  // bool
    static constexpr std::string_view Message = "message";    // text
};

/// 106, kind WeaponKillEvent: {"killer", "killed", "gunid", "team", "headshot", "mt": 0}.
realtime::Hashtable MakeWeaponKillContent(std::string_view killer, std::string_view killed, int32_t gunID,
                                          Team killerTeam, bool byHeadshot);
/// 106, kind TeamHighlightMessage: {"killer": highlighted name, "message", "team", "mt": 1}.
realtime::Hashtable MakeTeamHighlightContent(std::string_view teamHighlightMessage, std::string_view normalMessage,
                                             Team playerTeam);
/// 106, kind Message: {"message", "mt": 2}.
realtime::Hashtable MakeMessageContent(std::string_view message);
/// The kill-feed line a 106 content describes, built by its "mt". Nullopt (logged) for an unknown kind or a
/// missing or mistyped value. Its texts are as sent: a display inserting them into markup escapes them.
std::optional<KillFeed> ReadKillFeedContent(const realtime::Hashtable& content);

/// 102: {"WaitingState": 1 ready / 0 not ready, "playerID": the sender's actor number (int)}.
realtime::Hashtable MakeWaitingReadyContent(bool ready, int32_t actorNumber);
struct WaitingReadyContent {
    bool ready = false;
    int32_t actorNumber = 0;
};
/// A 102 content; nullopt for a table without "WaitingState" (ignored silently) and for mistyped or
/// out-of-range values (logged).
std::optional<WaitingReadyContent> ReadWaitingReadyContent(const realtime::Hashtable& content);

/// 103: {"playerID": the ready actor numbers joined by ","} (an empty text when nobody is ready).
realtime::Hashtable MakeWaitingInitialSyncContent(const std::vector<int32_t>& readyActors);
/// The actor numbers of a 103 content, each once, in order; empty, non-numeric and non-positive items are
/// skipped (logged), and a missing or mistyped "playerID" gives none (logged).
std::vector<int32_t> ReadWaitingInitialSyncContent(const realtime::Hashtable& content);

}  // namespace game
