/*
 * Plays one client of the load: it connects, asks for its room, sends timestamped states and
 * probes when they fall due, and counts what arrives. Service must be called again and again, as
 * it drives the client and sets m_now, the arrival time for latencies. StartWindow needs a seated
 * client and must come before SendDue.
 */
#include "bench/load/LoadBot.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "bench/load/StateRecord.h"

namespace hvload {

using namespace realtime;

LoadBot::LoadBot(const LoadOptions& options, const std::string& address, int room, int seat, LoadResults& results,
                 std::shared_ptr<spdlog::logger> logger)
        : m_roomName(options.RoomName(room)), m_players(options.playersPerRoom), m_results(results) {
    ClientSettings settings;
    settings.appVersion = "hv-load";
    settings.nickName = options.UserId(room, seat);
    settings.userId = settings.nickName;
    settings.serverAddress = address;
    settings.connectTimeoutSeconds = options.setupTimeoutSeconds;
    m_client = MakeRoomClient(std::move(settings), {}, std::move(logger));
    m_client->AddListener(this);
}

LoadBot::~LoadBot() { m_client->RemoveListener(this); }

void LoadBot::Service(double now) {
    m_now = now;
    m_client->Service(now);
    if (!m_joinAsked && m_client->state() == ConnectionState::ConnectedToMaster) {
        // Set before asking, so a refused request is not repeated on every pass.
        m_joinAsked = true;
        RoomOptions room;
        room.maxPlayers = m_players;
        if (auto asked = m_client->JoinOrCreateRoom(m_roomName, room); !asked)
            Fail(fmt::format("JoinOrCreateRoom refused: {}", asked.error().ToString()));
    }
}

bool LoadBot::isSeated() const { return m_client->inRoom() && m_client->currentRoom().playerCount() == m_players; }

void LoadBot::StartWindow(double start, double spread, double stateInterval, double probeInterval) {
    m_actor = m_client->currentRoom().localActorNumber();
    // With start 100, spread 0.25 and an interval of 0.1 s, states fall due at 100.025, 100.125
    // and so on.
    m_nextState = start + spread * stateInterval;
    m_nextProbe = start + spread * (probeInterval > 0.0 ? probeInterval : 0.0);
    m_probing = probeInterval > 0.0;
}

void LoadBot::SendDue(double now, double end, double stateInterval, double probeInterval) {
    // Due times advance by whole intervals, not from now, so a late pass sends all overdue states
    // and the rate holds.
    while (m_nextState <= now && m_nextState < end) {
        RaiseEventOptions options;  // to Others
        options.reliable = false;
        // Stamped with the actual send time, not the due time, so a late pass does not add to the
        // latency.
        const Value content = StateContent(m_stateSequence, now, 0.05 * m_stateSequence);
        if (m_client->RaiseEvent(StateEventCode, content, options))
            ++m_results.statesSent;
        else
            ++m_results.statesRefused;
        ++m_stateSequence;
        m_nextState += stateInterval;
    }
    while (m_probing && m_nextProbe <= now && m_nextProbe < end) {
        // Sent to the bot's own actor number, so the answer gives a full round trip.
        if (m_client->RaiseEvent(ProbeEventCode, ProbeContent(m_probeSequence++, now),
                                 RaiseEventOptions::ToActors({m_actor})))
            ++m_results.probesSent;
        m_nextProbe += probeInterval;
    }
}

void LoadBot::OnEvent(const EventData& event) {
    if (m_leaving) return;  // after the drain: not counted
    if (event.code == StateEventCode) {
        const auto sentAt = StateSentAt(event.content);
        // States go to the others only, so one from this bot itself counts as malformed.
        if (!sentAt || event.senderActor == m_actor) {
            ++m_results.malformedStates;
            return;
        }
        ++m_results.delivered;
        // Valid because sender and receiver take their times from the same clock in one process.
        m_results.stateLatency.Add(m_now - *sentAt);
    } else if (event.code == ProbeEventCode && event.senderActor == m_actor) {
        if (const auto sentAt = ProbeSentAt(event.content)) {
            ++m_results.probesAnswered;
            m_results.probeRoundTrip.Add(m_now - *sentAt);
        }
    }
}

void LoadBot::OnJoinRoomFailed(ErrorCode code, const std::string& message) {
    Fail(fmt::format("join refused: {} {}", ToString(code), message));
}

void LoadBot::OnCreateRoomFailed(ErrorCode code, const std::string& message) {
    Fail(fmt::format("create refused: {} {}", ToString(code), message));
}

void LoadBot::OnDisconnected(ClientDisconnectCause cause) {
    if (!m_leaving) Fail(fmt::format("disconnected: {}", ToString(cause)));
}

void LoadBot::Fail(std::string text) {
    // Keeps the first problem; later ones do not replace it.
    if (m_problem.empty()) m_problem = fmt::format("{}: {}", m_client->nickName(), std::move(text));
}

}  // namespace hvload
