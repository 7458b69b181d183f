#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "game/core/Multicast.h"
#include "game/core/Records.h"
#include "game/network/NetworkHelper.h"
#include "realtime/protocol/Value.h"

namespace realtime {
struct Player;
}

namespace game {

class hv_UIReferences;

/// The kill feed of a match scene: sends feed lines to every client as custom event 106 (the sender
/// included) and hands each received line to the in-match interface; announces the local player's own kills
/// with their score, one notification after the other (or stacked, in Multiple mode).
class hv_KillFeed : public hv_NetworkHelper {
public:
    enum class LocalKillDisplay : int32_t { Individual = 0, Multiple = 1 };

    /// The scene's feed; null when there is none.
    static hv_KillFeed* Instance();

    LocalKillDisplay m_LocalKillDisplay = LocalKillDisplay::Individual;
    float IndividualShowTime = 3.0f;  // s
    /// Length of the individual notification's closing animation, s.
    float IndividualHideTime = 0.5f;
    engine::Ref<hv_UIReferences> UIReference;
    std::vector<KillInfo> localKillsQueque;  // the first entry is the one on screen (Individual mode)

    void SendKillMessageEvent(const std::string& killer, const std::string& killed, int gunID, Team killerTeam,
                              bool byHeadshot);
    void SendTeamHighlightMessage(const std::string& teamHighlightMessage, std::string_view normalMessage,
                                  Team playerTeam);
    /// A plain line; `localOnly` shows it on this client only.
    void SendMessageEvent(const std::string& message, bool localOnly);
    void SendMessageOverNetwork(const realtime::Hashtable& data);

    /// A checked feed line from the network (every kind): shown through the interface hub.
    void OnMessageReceive(const KillFeed& feed);
    void NewLocalKill(const KillInfo& localKill);
    void LocalDisplayDone();
    void OnPlayerDeparted(const realtime::Player& otherPlayer);
    void OnJoined();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowLocalKill(const KillInfo& info);
    engine::Routine HideIndividual();
    hv_UIReferences* Hub();

    SubscriptionId m_feedSub = 0, m_killSub = 0, m_leftSub = 0;
};

}  // namespace game
