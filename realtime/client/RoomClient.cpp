#include "realtime/client/RoomClient.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "realtime/protocol/Codec.h"

namespace realtime {
namespace {

std::shared_ptr<spdlog::logger> OwnLogger() {
    return std::make_shared<spdlog::logger>("hv-client", std::make_shared<spdlog::sinks::stderr_sink_mt>());
}

Connect ConnectRequest(const ClientSettings& settings) {
    Connect connect;
    connect.appVersion = settings.appVersion;
    connect.nickName = settings.nickName;
    connect.userId = settings.userId;
    connect.regionCode = settings.regionCode;
    return connect;
}

}  // namespace

RoomClient::RoomClient(ClientSettings settings, std::unique_ptr<ClientTransport> transport,
                       std::shared_ptr<spdlog::logger> logger)
    : m_settings(std::move(settings)), m_transport(std::move(transport)), m_log(logger ? std::move(logger) : OwnLogger()) {}

RoomClient::~RoomClient() {
    if (m_transport && m_transport->state() != ClientState::Disconnected) m_transport->Disconnect();
}

void RoomClient::Service(double nowSeconds) {
    if (std::isfinite(nowSeconds) && nowSeconds > m_now) m_now = nowSeconds;
    if (m_offlineStartPending) {
        m_offlineStart = m_now;
        m_offlineStartPending = false;
    }
    if (!m_offline) {
        PollTransport();
        RunTimers();
    }
    DispatchQueue();
}

// ---- Connection ----

bool RoomClient::isConnectedAndReady() const {
    return m_state == ConnectionState::ConnectedToMaster || m_state == ConnectionState::ConnectedToLobby ||
           m_state == ConnectionState::Joined;
}

void RoomClient::setNickName(std::string nickName) {
    if (isConnected() && !m_offline)
        m_log->info("client: the nick name \"{}\" takes effect at the next connect", nickName);
    m_settings.nickName = std::move(nickName);
}

const std::string& RoomClient::userId() const {
    return m_registeredUserId.empty() ? m_settings.userId : m_registeredUserId;
}

int RoomClient::ping() const { return static_cast<int>(std::lround(m_clock.roundTripSeconds() * 1000.0)); }

double RoomClient::ServerTimeAt(double nowSeconds) const {
    if (m_offline) return isConnected() ? std::max(0.0, nowSeconds - m_offlineStart) : 0.0;
    return m_clock.hasEstimate() ? m_clock.ServerTimeAt(nowSeconds) : 0.0;
}

ClientStats RoomClient::stats() const {
    ClientStats out = m_stats;
    out.heldMessages = m_queue.size();
    out.roundTripSeconds = m_clock.roundTripSeconds();
    out.roundTripVarianceSeconds = m_clock.roundTripVarianceSeconds();
    return out;
}

Result<void> RoomClient::Refuse(ErrorCode code, const std::string& what) {
    ++m_stats.refusedSends;
    m_log->warn("client: refused: {} ({}, state {})", what, ToString(code), ToString(m_state));
    return Result<void>::Fail(code, what);
}

uint32_t RoomClient::NextRequestId() {
    if (++m_nextRequestId == 0) m_nextRequestId = 1;
    return m_nextRequestId;
}

void RoomClient::ResetSession() {
    m_queue.clear();
    m_transportActive = false;
    m_transportUp = false;
    m_sessionUp = false;
    m_lost = false;
    m_disconnectRequested = false;
    m_noticeCause.reset();
    m_connectStartedAt.reset();
    m_disconnectStartedAt.reset();
    m_lastReceivedAt = m_now;
    m_nextPingAt = 0.0;
    m_registeredUserId.clear();
    m_region.clear();
    m_clock.Reset();
    m_serverLobby = false;
    m_lobbyWanted = false;
    m_wantedLobbyName.clear();
    m_lobbyName.clear();
    m_roomList.clear();
    m_friends.clear();
    m_room.reset();
    m_inflight.clear();
    m_leavingWrites.Clear();
}

Result<void> RoomClient::ConnectUsingSettings() {
    if (m_state != ConnectionState::Initial && m_state != ConnectionState::Disconnected)
        return Refuse(ErrorCode::InvalidOperation, "ConnectUsingSettings: already connected");
    const std::vector<std::string> problems = m_settings.Validate();
    if (!problems.empty()) return Refuse(ErrorCode::InvalidConfig, fmt::format("ConnectUsingSettings: {}", fmt::join(problems, "; ")));
    return StartSession();
}

Result<void> RoomClient::ConnectToRegion(const std::string& regionCode) {
    if (m_state != ConnectionState::Initial && m_state != ConnectionState::Disconnected)
        return Refuse(ErrorCode::InvalidOperation, "ConnectToRegion: already connected");
    m_settings.regionCode = regionCode;
    return ConnectUsingSettings();
}

Result<void> RoomClient::StartSession() {
    ResetSession();
    if (m_offline) {
        m_offlineStartPending = true;
        m_offlineStart = m_now;
        m_state = ConnectionState::Connecting;
        return Send(ConnectRequest(m_settings));
    }
    if (!m_transport) return Refuse(ErrorCode::InvalidOperation, "ConnectUsingSettings: no transport");
    if (m_transport->state() != ClientState::Disconnected) m_transport->DisconnectNow();
    // Whatever the previous connection still has to report is not this session's.
    m_events.clear();
    m_transport->Poll(m_now, m_events);
    m_events.clear();
    const std::string address = m_settings.ResolvedAddress();
    Result<void> started = m_transport->Connect(address);
    if (!started) {
        ++m_stats.refusedSends;
        m_log->warn("client: connect to {} refused by the transport: {}", address, started.error().ToString());
        return started;
    }
    m_log->info("client: connecting to {} as \"{}\" (app {}, region {})", address, m_settings.nickName,
                m_settings.appVersion, m_settings.regionCode);
    m_transportActive = true;
    m_state = ConnectionState::Connecting;
    return Result<void>::Ok();
}

void RoomClient::Disconnect() {
    if (!isConnected() || m_state == ConnectionState::Disconnecting) return;
    m_stats.droppedHeldMessages += m_queue.size();
    m_queue.clear();
    m_state = ConnectionState::Disconnecting;
    m_disconnectRequested = true;
    if (m_offline || !m_transportActive || m_lost || !m_transport || m_transport->state() == ClientState::Disconnected) {
        if (m_transport && !m_offline && m_transport->state() != ClientState::Disconnected) m_transport->DisconnectNow();
        m_transportActive = false;
        m_lost = true;
        m_queue.push_back(LocalNotice{LocalNotice::Kind::ConnectionLost, ClientDisconnectCause::ClientRequest});
        return;
    }
    m_log->info("client: disconnecting");
    m_transport->Disconnect();
}

Result<void> RoomClient::SetOfflineMode(bool offline) {
    if (offline == m_offline) return Result<void>::Ok();
    if (offline) {
        if (isConnected()) return Refuse(ErrorCode::InvalidOperation, "SetOfflineMode: disconnect first");
        m_offline = true;
        m_log->info("client: offline mode");
        return StartSession();
    }
    // Leaving offline mode ends the offline session; the Disconnected notice is delivered like any other.
    Disconnect();
    m_offline = false;
    return Result<void>::Ok();
}

// ---- Transport ----

void RoomClient::PollTransport() {
    if (!m_transport) return;
    // Polled even between sessions: the transport keeps the caller's clock, and what it reports then (the
    // end of a connection given up) belongs to no session.
    m_events.clear();
    m_transport->Poll(m_now, m_events);
    if (!m_transportActive) {
        m_events.clear();
        return;
    }
    for (ClientEvent& event : m_events) HandleTransportEvent(event);
    m_events.clear();
    if (m_transport->state() == ClientState::Disconnected && m_lost) m_transportActive = false;
}

void RoomClient::HandleTransportEvent(ClientEvent& event) {
    if (m_lost) return;  // the session is over; the rest is noise of its end
    switch (event.kind) {
        case ClientEventKind::Connected: {
            m_transportUp = true;
            m_lastReceivedAt = m_now;
            m_queue.push_back(LocalNotice{LocalNotice::Kind::TransportConnected, ClientDisconnectCause::None});
            if (!Send(ConnectRequest(m_settings))) LoseConnection(ClientDisconnectCause::TransportError, true);
            break;
        }
        case ClientEventKind::ConnectFailed: {
            ClientDisconnectCause cause = ClientDisconnectCause::ConnectFailed;
            if (m_disconnectRequested) cause = ClientDisconnectCause::ClientRequest;
            else if (event.reason == DisconnectReason::ServerFull) cause = ClientDisconnectCause::ServerFull;
            else if (event.reason == DisconnectReason::TransportError) cause = ClientDisconnectCause::TransportError;
            m_log->warn("client: connect failed ({})", ToString(event.reason));
            LoseConnection(cause, false);
            break;
        }
        case ClientEventKind::Disconnected: {
            ClientDisconnectCause cause = CauseFromTransport(event.reason, m_transportUp);
            if (m_disconnectRequested) cause = ClientDisconnectCause::ClientRequest;
            else if (m_noticeCause) cause = *m_noticeCause;
            else if (!m_sessionUp && cause == ClientDisconnectCause::Kicked) cause = ClientDisconnectCause::Refused;
            if (cause == ClientDisconnectCause::ServerShutdown)
                m_log->info("client: the server shut down");
            else if (!m_disconnectRequested)
                m_log->warn("client: connection lost ({}, transport: {})", ToString(cause), ToString(event.reason));
            LoseConnection(cause, false);
            break;
        }
        case ClientEventKind::Received: {
            ++m_stats.messagesReceived;
            m_stats.bytesReceived += event.bytes.size();
            m_lastReceivedAt = m_now;
            HandleFrame(event.bytes);
            break;
        }
    }
}

void RoomClient::HandleFrame(const std::vector<uint8_t>& bytes) {
    Result<AnyMessage> decoded = DecodeMessage(bytes, m_settings.codecLimits);
    if (!decoded) {
        ++m_stats.undecodableFrames;
        m_log->warn("client: dropped an undecodable frame of {} bytes: {}", bytes.size(), decoded.error().ToString());
        return;
    }
    AnyMessage& message = decoded.value();
    const MessageType type = TypeOf(message);
    if (DirectionOf(type) != MessageDirection::ServerToClient || ServiceOf(type) == ServiceKind::Chat) {
        ++m_stats.unexpectedMessages;
        m_log->warn("client: dropped a {} message, which a room server never sends", ToString(type));
        return;
    }
    // Connection-level messages act at receipt, whatever the queue does: the clock needs the receive time,
    // and a session's end must be known before the transport reports it.
    if (const auto* pong = std::get_if<Pong>(&message)) {
        ++m_stats.pongsReceived;
        m_clock.AddSample(pong->clientTime, pong->serverTime, m_now);
        return;
    }
    if (const auto* notice = std::get_if<DisconnectNotice>(&message)) {
        // A refused ConnectResult has said why already; the notice that follows it is less precise.
        if (!m_noticeCause) m_noticeCause = CauseFromNotice(notice->cause);
        m_log->info("client: the server ends the session: {} \"{}\"", ToString(notice->cause), notice->message);
        return;
    }
    if (const auto* result = std::get_if<ConnectResult>(&message)) {
        if (result->result == ErrorCode::Ok) {
            m_sessionUp = true;
            m_registeredUserId = result->userId;
            m_region = result->regionCode;
            m_clock.Seed(result->serverTime, m_now);
            m_nextPingAt = m_now;  // the first keep-alive right away starts the clock estimate
        } else {
            m_noticeCause = CauseFromConnectRefusal(result->result);
            m_log->warn("client: the server refused the session: {} \"{}\"", ToString(result->result), result->message);
            // The server closes the session itself; closing here too keeps a silent server from stalling us.
            m_transport->Disconnect();
        }
    }
    m_queue.push_back(std::move(message));
    m_stats.maxHeldMessages = std::max(m_stats.maxHeldMessages, m_queue.size());
}

void RoomClient::RunTimers() {
    if (!m_transportActive || m_lost) return;
    if (m_state == ConnectionState::Disconnecting) {
        if (!m_disconnectStartedAt) m_disconnectStartedAt = m_now;
        if (m_now - *m_disconnectStartedAt >= m_settings.disconnectTimeoutSeconds)
            LoseConnection(ClientDisconnectCause::ClientRequest, true);
        return;
    }
    if (!m_sessionUp) {
        if (!m_connectStartedAt) m_connectStartedAt = m_now;
        if (m_now - *m_connectStartedAt >= m_settings.connectTimeoutSeconds) {
            m_log->warn("client: no session after {} s", m_settings.connectTimeoutSeconds);
            LoseConnection(m_noticeCause.value_or(ClientDisconnectCause::ConnectFailed), true);
        }
        return;
    }
    if (m_now - m_lastReceivedAt >= m_settings.serverTimeoutSeconds) {
        m_log->warn("client: nothing from the server for {} s", m_now - m_lastReceivedAt);
        LoseConnection(ClientDisconnectCause::Timeout, true);
        return;
    }
    if (m_now >= m_nextPingAt) {
        m_nextPingAt = m_now + m_settings.pingIntervalSeconds;
        if (Send(Ping{m_now})) ++m_stats.pingsSent;
    }
}

void RoomClient::LoseConnection(ClientDisconnectCause cause, bool dropNow) {
    if (m_lost) return;
    m_lost = true;
    if (dropNow && m_transport && m_transport->state() != ClientState::Disconnected) m_transport->DisconnectNow();
    if (!m_transport || m_transport->state() == ClientState::Disconnected) m_transportActive = false;
    m_queue.push_back(LocalNotice{LocalNotice::Kind::ConnectionLost, cause});
}

Result<void> RoomClient::Send(const AnyMessage& message) {
    if (m_offline) {
        m_offlineAnswers.clear();
        m_offlineHost.Handle(message, ServerTimeAt(m_now), m_offlineAnswers);
        ++m_stats.messagesSent;
        for (AnyMessage& answer : m_offlineAnswers) {
            ++m_stats.messagesReceived;
            if (std::holds_alternative<ConnectResult>(answer)) m_sessionUp = true;
            m_queue.push_back(std::move(answer));
        }
        m_stats.maxHeldMessages = std::max(m_stats.maxHeldMessages, m_queue.size());
        m_offlineAnswers.clear();
        return Result<void>::Ok();
    }
    if (!m_transport || !m_transportUp || m_lost || m_transport->state() != ClientState::Connected)
        return Refuse(ErrorCode::NotConnected, fmt::format("{}: not connected", ToString(TypeOf(message))));
    Result<std::vector<uint8_t>> frame = EncodeMessage(message, m_settings.codecLimits);
    if (!frame) {
        return Refuse(frame.error().code,
                      fmt::format("{} does not encode: {}", ToString(TypeOf(message)), frame.error().message));
    }
    uint8_t channel = ControlChannel;
    DeliveryKind delivery = DeliveryKind::Reliable;
    if (LaneFor(message) == DeliveryLane::Unreliable) {
        // Unreliable frames ride the channels after the control channel, one per event channel (as the server
        // sends them), so each event channel keeps its own sequence.
        uint8_t eventChannel = 0;
        if (const auto* raise = std::get_if<realtime::RaiseEvent>(&message)) eventChannel = raise->channel;
        const size_t lanes = std::max<size_t>(1, m_settings.channelCount - 1);
        channel = static_cast<uint8_t>(1 + eventChannel % lanes);
        delivery = DeliveryKind::UnreliableSequenced;
    }
    Result<void> sent = m_transport->Send(channel, delivery, frame.value());
    if (!sent) {
        return Refuse(sent.error().code, fmt::format("{}: the transport refused the frame: {}",
                                                     ToString(TypeOf(message)), sent.error().message));
    }
    ++m_stats.messagesSent;
    m_stats.bytesSent += frame->size();
    return Result<void>::Ok();
}

} // namespace realtime
