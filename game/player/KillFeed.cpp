/*
 * Carries two separate flows to the interface hub. Feed lines are packed into a hashtable and
 * raised as a network event, or decoded on the spot outside a room, and end in OnMessageReceive;
 * local-only lines go there directly. Local kills in Individual mode wait in localKillsQueque,
 * where a coroutine times each one and then starts the next. The subscriptions feeding both flows
 * last from OnEnable to OnDisable.
 */
#include "game/player/KillFeed.h"

#include <fmt/format.h>

#include "engine/Engine.h"
#include "game/core/EventHandler.h"
#include "game/core/GameTexts.h"
#include "game/core/SceneInstance.h"
#include "game/network/NetworkCallbacks.h"
#include "game/network/NetworkEventPayloads.h"
#include "game/network/NetworkEvents.h"
#include "game/network/PropertiesKeys.h"
#include "game/ui/UIReferences.h"
#include "realtime/scene/Network.h"

namespace game {

hv_KillFeed* hv_KillFeed::Instance() { return SceneInstance<hv_KillFeed>(); }

hv_UIReferences* hv_KillFeed::Hub() {
    // An unset reference is looked up again on each call, so a hub that appears later is still
    // found. The result can be null, which is why callers test it.
    if (!UIReference) UIReference = hv_UIReferences::Instance();
    return UIReference.get();
}

void hv_KillFeed::Awake() {
    hv_NetworkHelper::Awake();
    Hub();
    // This comes before OnJoined, whose line needs the events instance to reach the other clients.
    hv_NetworkEvents::CreateIfAbsent();
    if (realtime::Network::inRoom()) OnJoined();
}

void hv_KillFeed::OnEnable() {
    hv_NetworkHelper::OnEnable();
    m_feedSub = hv_NetworkEvents::KillFeedReceived().Add(*this, [this](const KillFeed& f) { OnMessageReceive(f); });
    m_killSub = hv_EventHandler::onLocalKill().Add(*this, [this](const KillInfo& info) { NewLocalKill(info); });
    m_leftSub = hv_NetworkCallbacks::PlayerLeftRoom().Add(
            *this, [this](const realtime::Player& player) { OnPlayerDeparted(player); });
}

void hv_KillFeed::OnDisable() {
    hv_NetworkEvents::KillFeedReceived().Remove(m_feedSub);
    hv_EventHandler::onLocalKill().Remove(m_killSub);
    hv_NetworkCallbacks::PlayerLeftRoom().Remove(m_leftSub);
    m_feedSub = m_killSub = m_leftSub = 0;
    hv_NetworkHelper::OnDisable();
}

void hv_KillFeed::OnJoined() {
    SendMessageEvent(fmt::format("{0} {1}", LocalName(), hv_GameTexts::JoinedInMatch), false);
}

void hv_KillFeed::OnPlayerDeparted(const realtime::Player& otherPlayer) {
    // The line stays local because every subscribed client handles the departure itself;
    // broadcasting it would show one copy per client.
    SendMessageEvent(fmt::format("{0} {1}", otherPlayer.nickName, hv_GameTexts::LeftOfMatch), true);
}

void hv_KillFeed::SendKillMessageEvent(const std::string& killer, const std::string& killed, int gunID, Team killerTeam,
                                       bool byHeadshot) {
    SendMessageOverNetwork(MakeWeaponKillContent(killer, killed, gunID, killerTeam, byHeadshot));
}

void hv_KillFeed::SendTeamHighlightMessage(const std::string& teamHighlightMessage, std::string_view normalMessage,
                                           Team playerTeam) {
    SendMessageOverNetwork(MakeTeamHighlightContent(teamHighlightMessage, normalMessage, playerTeam));
}

void hv_KillFeed::SendMessageEvent(const std::string& message, bool localOnly) {
    if (localOnly) {
        KillFeed feed;
        feed.Message = message;
        feed.messageType = KillFeedMessageType::Message;
        OnMessageReceive(feed);
        return;
    }
    SendMessageOverNetwork(MakeMessageContent(message));
}

void hv_KillFeed::SendMessageOverNetwork(const realtime::Hashtable& data) {
    hv_NetworkEvents* events = hv_NetworkEvents::Instance();
    // A missing events object takes the same fallback as being outside a room: the line is shown
    // on this client alone.
    if (events && realtime::Network::inRoom()) {
        events->SendDataOverNetwork(PropertiesKeys::KillFeedEvent, data);
        return;
    }
    // Outside a room the line is this client's alone.
    if (std::optional<KillFeed> feed = ReadKillFeedContent(data)) OnMessageReceive(*feed);
}

void hv_KillFeed::OnMessageReceive(const KillFeed& feed) {
    if (hv_UIReferences* hub = Hub()) hub->SetKillFeed(feed);
}

void hv_KillFeed::NewLocalKill(const KillInfo& localKill) {
    if (m_LocalKillDisplay == LocalKillDisplay::Multiple) {
        // Stacked lines hide themselves; nothing waits for them.
        if (hv_UIReferences* hub = Hub()) hub->SetLocalKillFeed(localKill, static_cast<int>(m_LocalKillDisplay));
        return;
    }
    // Must be read before the push, after which the queue is never empty and no display would ever
    // start. A non-empty queue means a notification is already running, and its coroutine will
    // reach the new entry.
    const bool idle = localKillsQueque.empty();
    localKillsQueque.push_back(localKill);
    if (idle) ShowLocalKill(localKill);
}

void hv_KillFeed::ShowLocalKill(const KillInfo& info) {
    if (hv_UIReferences* hub = Hub()) hub->SetLocalKillFeed(info, static_cast<int>(m_LocalKillDisplay));
    // The feed, not the widget, times the notification, so hiding the interface cannot stall the queue.
    StartCoroutine(HideIndividual());
}

engine::Routine hv_KillFeed::HideIndividual() {
    // With the default times each entry holds the queue for 3.0 + 0.5 = 3.5 s, so the last of
    // three simultaneous kills is done after about 10.5 s.
    co_await engine::WaitForSeconds(IndividualShowTime);
    if (hv_UIReferences* hub = Hub()) hub->HideIndividualKill();
    co_await engine::WaitForSeconds(IndividualHideTime);
    LocalDisplayDone();
}

void hv_KillFeed::LocalDisplayDone() {
    if (localKillsQueque.empty()) return;
    // The entry stays at the front while it is on screen and is removed only here, so kills
    // arriving meanwhile queue behind it.
    localKillsQueque.erase(localKillsQueque.begin());
    if (!localKillsQueque.empty()) ShowLocalKill(localKillsQueque.front());
}

}  // namespace game
