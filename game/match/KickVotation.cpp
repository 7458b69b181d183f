/*
 * Runs a kick vote that each client follows through the same remote calls. RequestKick sends the
 * proposal, RpcRequestKick opens the vote, and Vote sends one answer that RPCReceiveVote tallies
 * on every client. Only the master turns the tally into a result, in Decide, which broadcasts it
 * to EndVotation. That call or the target's departure, whichever comes first, leads to Close.
 * OnUpdate drives the panel, the vote keys and the master's timeout check.
 */
#include "game/match/KickVotation.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "game/core/GameTexts.h"
#include "game/core/SceneInstance.h"
#include "game/network/NetworkCallbacks.h"
#include "game/network/NetworkEvents.h"
#include "game/ui/UIReferences.h"
#include "realtime/scene/Network.h"

namespace game {

namespace {

constexpr std::string_view RequestCall = "RpcRequestKick";
constexpr std::string_view VoteCall = "RPCReceiveVote";
constexpr std::string_view EndCall = "EndVotation";

// The pattern is known only at run time, so fmt::runtime skips the compile-time check; a malformed
// pattern throws instead.
std::string Format(std::string_view text, const std::string& value) { return fmt::format(fmt::runtime(text), value); }

}  // namespace

hv_KickVotation* hv_KickVotation::Instance() { return SceneInstance<hv_KickVotation>(); }

void hv_KickVotation::Awake() {
    hv_ManagedBehaviour::Awake();
    RegisterRpc(RequestCall, &hv_KickVotation::RpcRequestKick);
    RegisterRpc(VoteCall, &hv_KickVotation::RPCReceiveVote);
    RegisterRpc(EndCall, &hv_KickVotation::EndVotation);
    DefineInvokable("ClosePanel", [this] { panelShown = false; });
}

void hv_KickVotation::OnEnable() {
    hv_ManagedBehaviour::OnEnable();
    m_leftSub =
            hv_NetworkCallbacks::PlayerLeftRoom().Add(*this, [this](const realtime::Player& p) { OnPlayerLeft(p); });
}

void hv_KickVotation::OnDisable() {
    hv_NetworkCallbacks::PlayerLeftRoom().Remove(m_leftSub);
    hv_ManagedBehaviour::OnDisable();
}

void hv_KickVotation::RequestKick(realtime::NetworkPlayer player) {
    if (player.isNone() || IsOpen) return;
    if (!realtime::Network::inRoom() || realtime::Network::room().playerCount() < 3) {
        engine::Debug::Log("there are not enough players.");
        return;
    }
    if (player.IsLocal()) {
        engine::Debug::Log("You can not send a vote for yourself.");
        return;
    }
    // Nothing is opened locally: the proposer is among the receivers too, so its own vote starts
    // in RpcRequestKick like everyone else's.
    if (auto* view = networkView()) view->RPC(RequestCall, realtime::RpcTarget::All, player);
}

void hv_KickVotation::RpcRequestKick(realtime::NetworkPlayer player, const realtime::MessageInfo& info) {
    if (IsOpen || !player.IsInRoom()) return;
    ResetVotation();
    TargetPlayer = player;
    m_targetName = player.NickName();
    // The room without one player, which equals the number of allowed voters: in a room of 6 every
    // client gets 5, the target included. The number is fixed here and does not shrink if a voter
    // leaves.
    AllVoters = static_cast<int>(realtime::Network::otherPlayers().size());
    isAgainMy = player.IsLocal();
    m_voters.clear();
    m_decided = false;
    m_openedAt = engine::Time::time();
    // A vote that closed less than ClosePanelDelay ago still has its hide call pending, which
    // would otherwise blank this new panel.
    CancelInvoke("ClosePanel");
    panelShown = true;
    voteKeysShown = !isAgainMy;
    questionText = Format(hv_GameTexts::KickQuestion, m_targetName);
    voteByText = Format(hv_GameTexts::VoteBy, info.sender.NickName());
    ownVoteText.clear();
    outcomeText.clear();
    IsOpen = true;
}

void hv_KickVotation::OnUpdate() {
    RefreshPanel();
    if (!IsOpen) return;
    if (!isAgainMy && !Voted) {
        if (engine::Input::GetKeyDown(YesKey))
            Vote(true);
        else if (engine::Input::GetKeyDown(NoKey))
            Vote(false);
    }
    // Clients other than the master do not end the vote on their own clock; they wait for
    // EndVotation.
    if (realtime::Network::isMasterClient() && engine::Time::time() - m_openedAt > VoteTimeout) Decide(true);
}

void hv_KickVotation::Vote(bool yes) {
    if (!IsOpen || isAgainMy || Voted) return;
    // Set before sending, so a further key press or click cannot send a second answer while the
    // first is under way.
    Voted = true;
    ownVoteText = Format(hv_GameTexts::YouVote, yes ? "<color=green>YES</color>" : "<color=red>NO</color>");
    if (auto* view = networkView()) view->RPC(VoteCall, realtime::RpcTarget::All, yes);
}

void hv_KickVotation::RPCReceiveVote(bool yes, const realtime::MessageInfo& info) {
    // Late votes (after the end), the target's own and a second one from the same player are not counted.
    const int32_t voter = info.sender.actorNumber();
    if (!IsOpen || voter == TargetPlayer.actorNumber() || !m_voters.insert(voter).second) return;
    (yes ? YesCount : NoCount) += 1;
    if (realtime::Network::isMasterClient()) Decide(false);
}

// A side needs strictly more than half. With 5 voters half is 2, so the third equal answer
// decides. With 4 voters a 2:2 tie stays open until the timeout, which ends it without a kick.
void hv_KickVotation::Decide(bool timedOut) {
    if (m_decided || !IsOpen) return;
    const int half = AllVoters / 2;
    bool kicked = false;
    if (YesCount > half) {
        kicked = true;
    } else if (NoCount <= half && !timedOut) {
        return;
    }
    // IsOpen stays true until the end call is handled, so this flag keeps later votes or timeout
    // checks from kicking and announcing again.
    m_decided = true;
    if (kicked) hv_NetworkEvents::CreateIfAbsent().KickPlayer(TargetPlayer);
    if (auto* view = networkView()) view->RPC(EndCall, realtime::RpcTarget::All, kicked);
}

void hv_KickVotation::EndVotation(bool kicked, const realtime::MessageInfo& info) {
    // Only the current master's result counts, and one that arrives after the target's departure
    // has closed the vote is dropped.
    if (!IsOpen || info.sender.actorNumber() != realtime::Network::masterClient().actorNumber()) return;
    Close(Format(kicked ? hv_GameTexts::KickConfirmation : hv_GameTexts::KickFailed, m_targetName));
}

void hv_KickVotation::OnPlayerLeft(const realtime::Player& player) {
    // The target left while the vote ran: it ends here on every client, and later votes can be proposed.
    if (!IsOpen || player.actorNumber != TargetPlayer.actorNumber()) return;
    Close(Format(hv_GameTexts::KickConfirmation, m_targetName));
}

void hv_KickVotation::Close(std::string outcome) {
    Voted = true;
    IsOpen = false;
    ++votesClosed;
    outcomeText = std::move(outcome);
    voteKeysShown = false;
    TargetPlayer = realtime::NetworkPlayer();
    Invoke("ClosePanel", ClosePanelDelay);
}

void hv_KickVotation::RefreshPanel() {
    hv_UIReferences* hub = hv_UIReferences::Instance();
    if (!hub) return;
    // Listeners are added once per hub; adding them at each refresh would pile them up. A replaced
    // hub brings new buttons, which are wired again.
    if (m_wiredHub.get() != hub) {
        m_wiredHub = hub;
        // The buttons belong to the hub and may outlive this component, so the listener holds a
        // Ref and checks it instead of capturing a raw pointer.
        const engine::Ref<hv_KickVotation> self(this);
        for (const bool yes : {true, false})
            if (engine::Button* button = hub->KickVoteButton(yes))
                button->onClick.AddListener([self, yes] {
                    if (hv_KickVotation* vote = self.get()) vote->Vote(yes);
                });
    }
    hv_UIReferences::KickVoteView view;
    view.shown = panelShown;
    view.question = questionText;
    view.voteBy = voteByText;
    view.ownVote = ownVoteText;
    view.outcome = outcomeText;
    view.yes = YesCount;
    view.no = NoCount;
    const double left = IsOpen ? VoteTimeout - (engine::Time::time() - m_openedAt) : 0.0;
    // Rounded up, so 0.2 s left still shows 1. It stays at 0 while an overdue vote waits for the
    // master's result.
    view.secondsLeft = left > 0.0 ? static_cast<int>(std::ceil(left)) : 0;
    view.buttons = IsOpen && voteKeysShown && !Voted;
    hub->SetKickVote(view);
}

// Covers the tally and the local flags only; RpcRequestKick clears the voter set and the decided
// flag itself.
void hv_KickVotation::ResetVotation() {
    YesCount = 0;
    NoCount = 0;
    isAgainMy = false;
    Voted = false;
}

}  // namespace game
