#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "realtime/client/ClientEnums.h"
#include "realtime/client/ClientListener.h"
#include "realtime/client/ClientRoomState.h"
#include "realtime/client/ClientSession.h"
#include "realtime/client/ClientSettings.h"
#include "realtime/client/ClientTypes.h"
#include "realtime/client/RedirectFollower.h"
#include "realtime/client/RoomClientState.h"
#include "realtime/client/RoomMessageHandler.h"
#include "realtime/client/RoomRequests.h"
#include "realtime/client/RoomView.h"
#include "realtime/client/ServerClockEstimate.h"
#include "realtime/protocol/Messages.h"
#include "realtime/protocol/Result.h"
#include "realtime/transport/Transport.h"

namespace spdlog {
class logger;
}

namespace realtime {

class OfflineRoomServer;

/// The client of the room service: connection, lobby, matchmaking, the current room with its players and
/// properties, events, and the callbacks of all of them. Single-threaded, and time is an argument: call
/// Service(now) once per frame; it polls the transport, sends keep-alive pings and runs the callbacks. No
/// callback ever runs inside another call: operations return a Result at once (a refusal is also logged)
/// and their outcome arrives as callbacks from a later Service.
///
/// Incoming messages pass through one ordered queue. Each is applied to the client's state (room, players,
/// properties, lists) at the moment it is delivered to the listeners, so what the game reads always matches
/// the callbacks it has seen. SetMessageQueueRunning(false) holds delivery (see there).
///
/// Properties: a plain write (no expected values) is applied to the local copy at once, so it reads back
/// immediately; the server's echo is applied in server order and fires the properties callback once, on the
/// writer as on everyone else (never at the local apply). A compare-and-set write changes nothing locally and
/// applies when its echo arrives. A refused write is reported through OnPropertiesWriteFailed (a plain write's
/// local copy is taken back). See PropertyTable.
///
/// Events: ReceiverGroup::All goes through the server to everyone, the sender included, in server order;
/// nothing runs locally at send time (a layer that needs "run at once on the sender" runs its handler itself
/// and sends to Others).
class RoomClient : private ClientSessionListener {
public:
    /// transport: the connection ConnectUsingSettings dials (settings.ResolvedAddress()); may be null for a
    /// client that only plays offline. logger: where the client logs (null: its own "hv-client" logger on stderr).
    RoomClient(ClientSettings settings, std::unique_ptr<ClientTransport> transport,
               std::shared_ptr<spdlog::logger> logger = {});
    /// Drops the connection (the transport tells the server); no callbacks run.
    ~RoomClient() override;

    /// Polls the transport, runs the time-outs and keep-alives, and delivers queued messages while the queue
    /// runs. nowSeconds: the caller's monotonic clock (a smaller value counts as the previous one). Call it once
    /// before connecting too: the client and its transport take the clock only from here.
    void Service(double nowSeconds);

    // ---- Listeners ----
    /// Registers a listener (it must stay alive until removed). Safe inside callbacks.
    void AddListener(ClientListener* listener) { m_state.listeners.Add(listener); }
    void RemoveListener(ClientListener* listener) { m_state.listeners.Remove(listener); }
    /// The registered listeners, in registration order.
    const ListenerList& listeners() const { return m_state.listeners; }

    // ---- Connection ----
    /// Starts a session with the settings (offline mode: an offline session). Refused unless Initial or
    /// Disconnected, with settings that fail Validate(), or without a transport.
    Result<void> ConnectUsingSettings();
    /// As ConnectUsingSettings for another region code (kept in the settings).
    Result<void> ConnectToRegion(const std::string& regionCode);
    /// Ends the session: held messages are dropped, Disconnecting at once, Disconnected with ClientRequest
    /// (and OnDisconnected) from a later Service. No-op when not connected.
    void Disconnect();
    /// Offline mode on: a local session on a RoomServer of the client's own, over an in-process loopback
    /// network (see OfflineRoomServer), so its rooms follow the server's rules and hold only the local player
    /// (actor 1, master); the client's transport is not touched. Refused while an online session is up. Off:
    /// ends the offline session (Disconnected, ClientRequest) and drops the offline server.
    Result<void> SetOfflineMode(bool offline);
    bool offlineMode() const { return m_state.offline; }

    ConnectionState state() const { return m_state.connection; }
    /// Why the last session ended (None before that).
    ClientDisconnectCause disconnectCause() const { return m_state.cause; }
    /// Neither Initial nor Disconnected (connecting and joining count; offline mode counts).
    bool isConnected() const {
        return m_state.connection != ConnectionState::Initial && m_state.connection != ConnectionState::Disconnected;
    }
    /// Connected to the server and not busy: ConnectedToMaster, ConnectedToLobby or Joined.
    bool isConnectedAndReady() const { return m_state.isConnectedAndReady(); }
    bool inLobby() const { return m_state.connection == ConnectionState::ConnectedToLobby; }
    bool inRoom() const { return m_state.connection == ConnectionState::Joined; }

    const ClientSettings& settings() const { return m_settings; }
    const std::string& nickName() const { return m_settings.nickName; }
    /// Takes effect from the next connect (the protocol has no rename inside a session).
    void setNickName(std::string nickName);
    /// The user id the server registered for this session (the nick name when none was set), else the
    /// settings' user id.
    const std::string& userId() const { return m_state.userId(m_settings); }
    /// The region that answered the current session (empty before).
    const std::string& currentRegion() const { return m_state.region; }

    /// Smoothed round trip to the server in milliseconds (0 before the first Pong).
    int ping() const;
    double roundTripSeconds() const { return m_session.clock().roundTripSeconds(); }
    /// The server's clock as estimated at the last Service, seconds since the server started (offline:
    /// seconds since offline mode started; 0 before a session).
    double serverTime() const { return ServerTimeAt(m_now); }
    /// The estimated server clock at the caller's time nowSeconds.
    double ServerTimeAt(double nowSeconds) const;
    ClientStats stats() const;

    // ---- Lobby ----
    /// Enters the lobby (empty name: the default one). Idempotent; asked while connecting or leaving a room
    /// it happens as soon as the client is back outside rooms.
    Result<void> JoinLobby(const std::string& lobbyName = {}) { return m_requests.JoinLobby(lobbyName); }
    Result<void> LeaveLobby() { return m_requests.LeaveLobby(); }
    const std::string& lobbyName() const { return m_state.lobbyName; }
    /// The lobby's rooms, kept current from the full list and its deltas, in the order the server sent them.
    const std::vector<RoomListing>& roomList() const { return m_state.roomList.rooms(); }
    /// The last statistics received (pushed by the server or asked for with RequestLobbyStats).
    const LobbyStats& lobbyStats() const { return m_state.lobbyStats; }
    Result<void> RequestLobbyStats() { return m_requests.RequestLobbyStats(); }
    /// Looks up users by id; the answer arrives as OnFriendListUpdate and in friendList().
    Result<void> FindFriends(std::vector<std::string> userIds) { return m_requests.FindFriends(std::move(userIds)); }
    const std::vector<FriendInfo>& friendList() const { return m_state.friends; }
    /// Signs in as a staff account of the server; the answer arrives as OnStaffLoginResult. An accepted login's
    /// role is stamped by the server into the local player's StaffRoleKey property, here and in later rooms.
    /// The password is sent once and kept nowhere.
    Result<void> StaffLogin(const std::string& name, const std::string& password) {
        return m_requests.StaffLogin(name, password);
    }

    // ---- Matchmaking ----
    /// Creates a room and joins it as master (empty name: the server picks one).
    Result<void> CreateRoom(const std::string& roomName, const RoomOptions& options = {}) {
        return m_requests.CreateRoom(roomName, options);
    }
    /// Joins a room by name with the typed password (empty: none).
    Result<void> JoinRoom(const std::string& roomName, const std::string& password = {}) {
        return m_requests.JoinRoom(roomName, password);
    }
    /// Joins any open, visible, not full room without a password whose properties match every expected entry
    /// (exact type and value) and, when expectedMaxPlayers is not 0, with that many slots.
    Result<void> JoinRandomRoom(const Hashtable& expectedProperties = {}, int32_t expectedMaxPlayers = 0,
                                MatchmakingMode mode = MatchmakingMode::FillRoom) {
        return m_requests.JoinRandomRoom(expectedProperties, expectedMaxPlayers, mode);
    }
    /// Joins the named room, or creates it with options (options.password is also the typed password).
    Result<void> JoinOrCreateRoom(const std::string& roomName, const RoomOptions& options = {}) {
        return m_requests.JoinOrCreateRoom(roomName, options);
    }
    /// Leaves the room (becomeInactive: keep the slot for the room's player time to live).
    Result<void> LeaveRoom(bool becomeInactive = false) { return m_requests.LeaveRoom(becomeInactive); }

    // ---- The current room ----
    /// A handle to the room the client is in (also while Leaving); invalid outside rooms.
    RoomView currentRoom() const;
    /// The local player: in a room its player there; outside rooms actor 0 with the nick name, user id and
    /// the properties that will be published at the next join.
    Player localPlayer() const;
    /// A player of the current room by actor number (inactive ones too); nullopt otherwise.
    std::optional<Player> GetPlayer(int32_t actorNumber) const;
    /// True in a room whose master is the local player.
    bool isMasterClient() const;

    /// Merges props into the room's properties (nil removes a key). Returns the request id that the echo and
    /// a failure report carry. expected not empty: a compare-and-set, applied only by the server's echo.
    Result<uint32_t> SetRoomProperties(const Hashtable& properties, const Hashtable& expected = {}) {
        return m_requests.SetRoomProperties(properties, expected);
    }
    /// As SetRoomProperties for a player's table (any player of the room, not only the local one).
    Result<uint32_t> SetPlayerProperties(int32_t actorNumber, const Hashtable& properties,
                                         const Hashtable& expected = {}) {
        return m_requests.SetPlayerProperties(actorNumber, properties, expected);
    }
    /// The local player's table: in a room as SetPlayerProperties; outside rooms (or while leaving) the
    /// write is kept and published when the next room is joined (result 0; expected values are refused there).
    Result<uint32_t> SetLocalPlayerProperties(const Hashtable& properties, const Hashtable& expected = {}) {
        return m_requests.SetLocalPlayerProperties(properties, expected);
    }
    /// Asks the server to make another active actor the master.
    Result<void> SetMasterClient(int32_t actorNumber) { return m_requests.SetMasterClient(actorNumber); }
    /// Opens/closes and shows/hides the room; applied when the server's answer arrives (OnRoomFlagsUpdate).
    Result<void> SetRoomOpen(bool open) { return m_requests.SetRoomOpen(open); }
    Result<void> SetRoomVisible(bool visible) { return m_requests.SetRoomVisible(visible); }

    // ---- Events ----
    /// Sends an event to the room (see RaiseEventOptions). Refused outside rooms, with a channel above
    /// MaxEventChannel, with caching on a targeted or unreliable event, or when it does not encode.
    Result<void> RaiseEvent(uint8_t code, const Value& content, const RaiseEventOptions& options = {}) {
        return m_requests.RaiseEvent(code, content, options);
    }

    // ---- The message queue ----
    /// false: incoming messages are held in order from the next one on (also when called inside a callback:
    /// the rest of the batch waits); nothing of them is applied or delivered. The transport, keep-alives and
    /// time-outs go on, so a long pause does not end the session. true: the held messages are delivered from
    /// the next Service on, never inside this call.
    void SetMessageQueueRunning(bool running) { m_queueRunning = running; }
    bool isMessageQueueRunning() const { return m_queueRunning; }
    size_t heldMessageCount() const { return m_queue.size(); }

private:
    friend class RoomView;

    /// Something the client itself puts in the incoming queue, in order with the server's messages.
    struct LocalNotice {
        enum class Kind : uint8_t { TransportConnected, ConnectionLost };
        Kind kind = Kind::ConnectionLost;
        ClientDisconnectCause cause = ClientDisconnectCause::None;
    };
    using QueueItem = std::variant<AnyMessage, LocalNotice>;

    Result<void> StartSession();
    void ResetSession();
    void StartOfflineSession();
    void ServiceOffline();
    void EndOfflineMode();
    void QueueMessage(AnyMessage message);
    /// Delivers the queued items while the queue runs (never nested).
    void DispatchQueue();
    void Deliver(QueueItem& item);
    // ClientSessionListener
    /// Moves the session to the server of a redirect of the join in flight (ignored otherwise).
    void BeginRedirect(const RoomRedirect& redirect);
    /// The redirect's room server answered Connect: the ticket and the request go out, or the join fails.
    void ArriveAfterRedirect(const ConnectResult& result);
    /// Whether `message` (as settled by the redirect) takes the client out of rooms on a server a redirect led to.
    bool EndsStayAway(const AnyMessage& message, bool settledRedirect) const;
    /// Holds `message` (the leave or refusal) and starts the way back to the home server.
    void ReturnHome(AnyMessage message);
    /// Home answered Connect: the held message is delivered there, or the session ends with the refusal.
    void ArriveHome(const ConnectResult& result);
    void OnSessionTransportConnected() override;
    void OnSessionMessage(AnyMessage& message) override;
    void OnSessionLost(ClientDisconnectCause cause) override;

    ClientSettings m_settings;
    ClientSession m_session;
    std::shared_ptr<spdlog::logger> m_log;  // the session's
    RoomClientState m_state;
    RoomRequests m_requests;
    RoomMessageHandler m_handler;
    RedirectFollower m_redirect;
    std::optional<AnyMessage> m_heldUntilHome;  // what ended the stay away, delivered once home answers
    double m_now = 0.0;

    // Offline mode.
    std::unique_ptr<OfflineRoomServer> m_offlineServer;
    std::unique_ptr<ClientTransport> m_onlineTransport;  // set aside while the offline server's is in use
    double m_offlineStart = 0.0;

    // Incoming queue.
    std::deque<QueueItem> m_queue;
    bool m_queueRunning = true;
    bool m_dispatching = false;
    bool m_lost = false;  // a ConnectionLost is queued (reset by every connect)
    ClientStats m_stats;  // the client's own counters; the session's are added by stats()
};

}  // namespace realtime
