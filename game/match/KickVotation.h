#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "engine/core/Ref.h"
#include "engine/input/KeyCode.h"
#include "game/core/ManagedBehaviour.h"
#include "game/core/Multicast.h"
#include "realtime/scene/NetworkPlayer.h"

namespace realtime {
struct Player;
struct MessageInfo;
}  // namespace realtime

namespace game {

class hv_UIReferences;

/// A room-wide vote to remove a player: one player proposes, every other player may answer yes or no once,
/// and the master counts and decides once; the vote closes on every client when it is decided, when it runs
/// out of time, or when its target leaves.
class hv_KickVotation : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_KickVotation)
    static hv_KickVotation* Instance();

    /// A vote the master has not decided in this time ends without a kick, s.
    static constexpr float VoteTimeout = 30.0f;
    /// The panel stays this long after the vote closed, s.
    static constexpr float ClosePanelDelay = 3.0f;

    engine::KeyCode YesKey = engine::KeyCode::F1;
    engine::KeyCode NoKey = engine::KeyCode::F2;
    bool IsOpen = false;
    int YesCount = 0;
    int NoCount = 0;
    realtime::NetworkPlayer TargetPlayer;
    bool isAgainMy = false;
    bool Voted = false;
    int AllVoters = 0;

    // What the vote panel shows.
    bool panelShown = false;
    std::string questionText;  // KickQuestion
    std::string voteByText;    // VoteBy
    std::string ownVoteText;   // YouVote
    std::string outcomeText;   // KickConfirmation / KickFailed
    bool voteKeysShown = false;
    /// Votes closed on this client in this scene.
    int votesClosed = 0;

    /// Proposes to remove `player` (refused with a log message in rooms of fewer than 3 or for oneself).
    void RequestKick(realtime::NetworkPlayer player);
    /// The local player's answer (the vote keys call it); once per vote, never by the target.
    void Vote(bool yes);
    void ResetVotation();

    // ---- Remote calls (to all) ----
    void RpcRequestKick(realtime::NetworkPlayer player, const realtime::MessageInfo& info);
    void RPCReceiveVote(bool yes, const realtime::MessageInfo& info);
    void EndVotation(bool kicked, const realtime::MessageInfo& info);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    /// Master: decides once, when a side has more than half of the voters or the vote timed out.
    void Decide(bool timedOut);
    void Close(std::string outcome);
    void OnPlayerLeft(const realtime::Player& player);
    /// Writes the vote's state to the interface hub's kick-vote panel (and wires its buttons once per hub).
    void RefreshPanel();

    std::set<int32_t> m_voters;  // actor numbers counted in the running vote
    std::string m_targetName;
    double m_openedAt = 0.0;
    bool m_decided = false;
    SubscriptionId m_leftSub = 0;
    engine::Ref<hv_UIReferences> m_wiredHub;  // the hub whose vote buttons call Vote
};

}  // namespace game
