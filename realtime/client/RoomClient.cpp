#include "realtime/client/RoomClient.h"

#include <algorithm>
#include <cmath>

#include <spdlog/logger.h>

#include "realtime/client/OfflineRoomServer.h"

namespace realtime {
namespace {

/// A zero-latency offline network settles within a few exchanges; this bounds one Service's pumping.
constexpr int MaxOfflineRounds = 16;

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
        : m_settings(std::move(settings)),
          m_session(ClientSessionConfig{"client", "hv-client", ServiceKind::Room, m_settings}, std::move(transport),
                    std::move(logger), *this),
          m_log(m_session.logger()), m_requests(m_state, m_session), m_handler(m_state, m_requests, m_settings, m_log) {
}

// The offline server goes before the session; the transport it gave the session keeps their network alive.
RoomClient::~RoomClient() = default;

void RoomClient::Service(double nowSeconds) {
    if (std::isfinite(nowSeconds) && nowSeconds > m_now) m_now = nowSeconds;
    if (m_state.offline) {
        ServiceOffline();
        return;
    }
    m_session.Service(m_now);
    if (std::optional<std::string> address = m_redirect.TakeAddressToDial()) {
        // Starting the new session cuts the old one without reporting its end: the game stays in its join.
        if (Result<void> started = m_session.Start(m_now, *address, ConnectRequest(m_settings)); !started) {
            QueueMessage(m_redirect.Failure(ErrorCode::ConnectFailed, started.error().message));
            OnSessionLost(ClientDisconnectCause::TransportError);
        }
    }
    if (std::optional<std::string> home = m_redirect.TakeHomeToDial()) {
        // As for a redirect: the game sees the leave (or refusal) once home took the session.
        if (Result<void> started = m_session.Start(m_now, *home, ConnectRequest(m_settings)); !started) {
            m_log->warn("client: cannot go back to {}: {}", *home, started.error().message);
            OnSessionLost(ClientDisconnectCause::TransportError);
        }
    }
    DispatchQueue();
}

void RoomClient::ServiceOffline() {
    if (m_state.offlineStartPending) {
        m_state.offlineStartPending = false;
        StartOfflineSession();
    }
    // The offline network has no latency: pump server and client until it is quiet, so a request made before
    // this Service is answered within it, as an online one would be on a fast network.
    for (int round = 0; round < MaxOfflineRounds; ++round) {
        if (m_offlineServer) m_offlineServer->Poll(m_now);
        m_session.Service(m_now);
        DispatchQueue();
        if (!m_offlineServer || (!m_offlineServer->hasTrafficInFlight() && m_queue.empty())) break;
        if (!m_queueRunning) break;
    }
}

void RoomClient::StartOfflineSession() {
    Result<std::unique_ptr<OfflineRoomServer>> server = OfflineRoomServer::Start(m_now, m_settings, m_log);
    if (!server) {
        m_log->error("client: the offline server did not start: {}", server.error().ToString());
        OnSessionLost(ClientDisconnectCause::TransportError);
        return;
    }
    m_offlineServer = std::move(server.value());
    m_offlineStart = m_now;
    std::unique_ptr<ClientTransport> online =
            m_session.ReplaceTransport(m_offlineServer->MakeClientTransport(m_settings));
    if (!m_onlineTransport) m_onlineTransport = std::move(online);
    if (Result<void> started = m_session.Start(m_now, OfflineRoomServer::Address, ConnectRequest(m_settings)); !started)
        OnSessionLost(ClientDisconnectCause::TransportError);
}

void RoomClient::EndOfflineMode() {
    m_session.Drop(ClientDisconnectCause::ClientRequest);
    m_session.ReplaceTransport(std::move(m_onlineTransport));
    m_offlineServer.reset();
    m_state.offlineStartPending = false;
    m_state.offline = false;
}

// ---- Connection ----

void RoomClient::setNickName(std::string nickName) {
    if (isConnected() && !m_state.offline)
        m_log->info("client: the nick name \"{}\" takes effect at the next connect", nickName);
    m_settings.nickName = std::move(nickName);
}

int RoomClient::ping() const { return static_cast<int>(std::lround(m_session.clock().roundTripSeconds() * 1000.0)); }

double RoomClient::ServerTimeAt(double nowSeconds) const {
    // The offline server's clock started with offline mode and runs with ours: no estimate needed.
    if (m_state.offline) return isConnected() ? std::max(0.0, nowSeconds - m_offlineStart) : 0.0;
    const ServerClockEstimate& clock = m_session.clock();
    return clock.hasEstimate() ? clock.ServerTimeAt(nowSeconds) : 0.0;
}

ClientStats RoomClient::stats() const {
    const ClientSessionStats& session = m_session.stats();
    ClientStats out = m_stats;
    CopySessionCounters(session, out);
    out.pingsSent = session.pingsSent;
    out.pongsReceived = session.pongsReceived;
    out.heldMessages = m_queue.size();
    out.roundTripSeconds = m_session.clock().roundTripSeconds();
    out.roundTripVarianceSeconds = m_session.clock().roundTripVarianceSeconds();
    return out;
}

void RoomClient::ResetSession() {
    m_queue.clear();
    m_redirect.StartAtHome(m_settings.ResolvedAddress());
    m_heldUntilHome.reset();
    m_lost = false;
    m_state.ResetSession();
}

Result<void> RoomClient::ConnectUsingSettings() {
    const ConnectionState state = m_state.connection;
    const bool idle = state == ConnectionState::Initial || state == ConnectionState::Disconnected;
    if (auto checked = m_session.CheckConnect("ConnectUsingSettings", idle, m_settings.Validate(), ToString(state));
        !checked)
        return checked;
    return StartSession();
}

Result<void> RoomClient::ConnectToRegion(const std::string& regionCode) {
    if (m_state.connection != ConnectionState::Initial && m_state.connection != ConnectionState::Disconnected)
        return m_requests.Refuse(ErrorCode::InvalidOperation, "ConnectToRegion: already connected");
    m_settings.regionCode = regionCode;
    return ConnectUsingSettings();
}

Result<void> RoomClient::StartSession() {
    ResetSession();
    if (m_state.offline) {
        // The offline server starts at the next Service, whose clock is the offline clock's zero.
        m_state.offlineStartPending = true;
        m_offlineStart = m_now;
        m_state.connection = ConnectionState::Connecting;
        return Result<void>::Ok();
    }
    if (!m_session.hasTransport())
        return m_requests.Refuse(ErrorCode::InvalidOperation, "ConnectUsingSettings: no transport");
    const std::string address = m_settings.ResolvedAddress();
    if (Result<void> started = m_session.Start(m_now, address, ConnectRequest(m_settings)); !started) return started;
    m_log->info("client: connecting to {} as \"{}\" (app {}, region {})", address, m_settings.nickName,
                m_settings.appVersion, m_settings.regionCode);
    m_state.connection = ConnectionState::Connecting;
    return Result<void>::Ok();
}

void RoomClient::Disconnect() {
    if (!isConnected() || m_state.connection == ConnectionState::Disconnecting) return;
    m_stats.droppedHeldMessages += m_queue.size();
    m_queue.clear();
    m_state.connection = ConnectionState::Disconnecting;
    if (m_state.offline && m_state.offlineStartPending) {
        m_state.offlineStartPending = false;
        OnSessionLost(ClientDisconnectCause::ClientRequest);
        return;
    }
    // A session already lost had its notice among the held messages: the end is now the one asked for.
    m_lost = false;
    if (m_session.isLost() || !m_session.isActive()) {
        OnSessionLost(ClientDisconnectCause::ClientRequest);
        return;
    }
    if (m_state.offline)
        m_session.Drop(ClientDisconnectCause::ClientRequest);
    else
        m_session.Disconnect();
}

Result<void> RoomClient::SetOfflineMode(bool offline) {
    if (offline == m_state.offline) return Result<void>::Ok();
    if (offline) {
        if (isConnected()) return m_requests.Refuse(ErrorCode::InvalidOperation, "SetOfflineMode: disconnect first");
        m_state.offline = true;
        m_log->info("client: offline mode");
        return StartSession();
    }
    // Leaving offline mode ends the offline session; the Disconnected notice is delivered like any other.
    Disconnect();
    EndOfflineMode();
    return Result<void>::Ok();
}

// ---- Session ----

void RoomClient::OnSessionTransportConnected() {
    // Offline mode has no connection of its own to report, and a redirect's new connection is the old one's.
    if (!m_state.offline && !m_redirect.isActive() && !m_redirect.isReturningHome())
        m_queue.push_back(LocalNotice{LocalNotice::Kind::TransportConnected, ClientDisconnectCause::None});
}

void RoomClient::BeginRedirect(const RoomRedirect& redirect) {
    if (m_state.connection != ConnectionState::Joining || !m_state.joinRequest ||
        !m_redirect.Begin(redirect, *m_state.joinRequest)) {
        m_log->warn("client: ignored a redirect of {} in state {}", ToString(redirect.operation),
                    ToString(m_state.connection));
        return;
    }
    m_log->info("client: {} goes on at {} (room \"{}\")", ToString(redirect.operation), redirect.address,
                redirect.roomName);
    // The room server does not count this client in a lobby; it goes back to one when it leaves the room.
    if (m_state.serverLobby) {
        m_state.lobbyWanted = true;
        m_state.wantedLobbyName = m_state.lobbyName;
    }
    m_state.serverLobby = false;
}

void RoomClient::ArriveAfterRedirect(const ConnectResult& result) {
    if (result.result != ErrorCode::Ok) {
        m_session.RefuseHandshake(result.result, result.message);
        QueueMessage(m_redirect.Failure(result.result, result.message));
        return;
    }
    m_session.Accept(result.serverTime);
    m_state.registeredUserId = result.userId;
    m_state.region = result.regionCode;
    for (const AnyMessage& message : m_redirect.MessagesOnArrival()) {
        if (Result<void> sent = m_session.Send(message); !sent) {
            QueueMessage(m_redirect.Failure(sent.error().code, sent.error().message));
            return;
        }
    }
}

bool RoomClient::EndsStayAway(const AnyMessage& message, bool settledRedirect) const {
    if (!m_redirect.isAway()) return false;
    if (std::holds_alternative<RoomLeft>(message)) return true;
    const auto* error = std::get_if<OperationError>(&message);
    // A refused leave means the room server does not count us in a room either.
    return error && (settledRedirect || error->operation == MessageType::LeaveRoom);
}

void RoomClient::ReturnHome(AnyMessage message) {
    if (!m_redirect.ReturnHome()) {
        QueueMessage(std::move(message));
        return;
    }
    m_log->info("client: out of rooms on a room server; back to {}", m_settings.ResolvedAddress());
    m_heldUntilHome = std::move(message);
}

void RoomClient::ArriveHome(const ConnectResult& result) {
    m_redirect.ArrivedHome();
    if (result.result != ErrorCode::Ok) {
        // The session ends with the refusal's cause; the game learns it left the room first.
        m_session.RefuseHandshake(result.result, result.message);
    } else {
        m_session.Accept(result.serverTime);
        m_state.registeredUserId = result.userId;
        m_state.region = result.regionCode;
    }
    if (m_heldUntilHome) QueueMessage(std::move(*m_heldUntilHome));
    m_heldUntilHome.reset();
}

void RoomClient::OnSessionMessage(AnyMessage& message) {
    if (const auto* redirect = std::get_if<RoomRedirect>(&message)) return BeginRedirect(*redirect);
    if (m_redirect.isReturningHome()) {
        // The room server's session is cut; only home's answer to Connect is awaited.
        if (const auto* result = std::get_if<ConnectResult>(&message)) ArriveHome(*result);
        return;
    }
    bool settledRedirect = false;
    if (m_redirect.isActive()) {
        if (const auto* result = std::get_if<ConnectResult>(&message)) return ArriveAfterRedirect(*result);
        settledRedirect = m_redirect.SettleAnswer(message);
    }
    if (EndsStayAway(message, settledRedirect)) return ReturnHome(std::move(message));
    if (const auto* result = std::get_if<ConnectResult>(&message)) {
        if (result->result == ErrorCode::Ok) {
            m_session.Accept(result->serverTime);
            m_state.registeredUserId = result->userId;
            m_state.region = result->regionCode;
        } else {
            m_session.RefuseHandshake(result->result, result->message);
        }
    }
    QueueMessage(std::move(message));
}

void RoomClient::OnSessionLost(ClientDisconnectCause cause) {
    if (m_lost) return;
    m_lost = true;
    // The room server of a redirect could not be reached or let us go before the join was answered.
    if (m_redirect.isActive()) QueueMessage(m_redirect.Failure(ErrorCode::ConnectFailed, "the room server was lost"));
    // Home could not be reached again: the game learns it left the room, then that the session ended.
    if (m_redirect.isReturningHome()) {
        m_log->warn("client: the home server {} did not take the session back", m_settings.ResolvedAddress());
        m_redirect.ArrivedHome();
    }
    if (m_heldUntilHome) QueueMessage(std::move(*m_heldUntilHome));
    m_heldUntilHome.reset();
    m_queue.push_back(LocalNotice{LocalNotice::Kind::ConnectionLost, cause});
}

void RoomClient::QueueMessage(AnyMessage message) {
    m_queue.push_back(std::move(message));
    m_stats.maxHeldMessages = std::max(m_stats.maxHeldMessages, m_queue.size());
}

// ---- Delivery ----

void RoomClient::DispatchQueue() {
    if (m_dispatching) return;  // Service called from inside a callback: the outer loop carries on
    m_dispatching = true;
    while (m_queueRunning && !m_queue.empty()) {
        QueueItem item = std::move(m_queue.front());
        m_queue.pop_front();
        Deliver(item);
    }
    m_dispatching = false;
}

void RoomClient::Deliver(QueueItem& item) {
    if (auto* message = std::get_if<AnyMessage>(&item)) return m_handler.Handle(*message);
    const LocalNotice& notice = std::get<LocalNotice>(item);
    if (notice.kind == LocalNotice::Kind::TransportConnected)
        m_handler.OnTransportConnected();
    else
        m_handler.OnConnectionLost(notice.cause);
}

// ---- The current room ----

RoomView RoomClient::currentRoom() const { return m_state.room ? RoomView(this, m_state.room->epoch) : RoomView(); }

Player RoomClient::localPlayer() const {
    if (const ClientRoomState* room = m_state.room.get())
        if (const ClientPlayerState* self = room->FindPlayer(room->localActor)) return room->Snapshot(*self);
    Player out;
    out.nickName = m_settings.nickName;
    out.userId = userId();
    out.customProperties = m_state.localProperties;
    out.customProperties.MergeFrom(m_state.leavingWrites);
    out.isLocal = true;
    return out;
}

std::optional<Player> RoomClient::GetPlayer(int32_t actorNumber) const { return currentRoom().GetPlayer(actorNumber); }

bool RoomClient::isMasterClient() const {
    return m_state.room && m_state.room->masterActor == m_state.room->localActor;
}

}  // namespace realtime
