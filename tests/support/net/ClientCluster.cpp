/*
 * Steps a room server and its clients on one simulated clock, m_now, and records what the clients
 * call back. Step is the one place where that clock moves; RunFor and RunUntil loop over it. The
 * connect, lobby and room helpers start a request on a client, then step until the client's state
 * shows the outcome or the simulated deadline passes. Callbacks end in Add, which appends a text
 * line and then runs the test's hook.
 */
#include "ClientCluster.h"

#include <algorithm>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace realtime::testing {

// ---- RecordingListener ----

void RecordingListener::Clear() {
    // Empties the records only; the onLine hook stays installed.
    lines.clear();
    events.clear();
    writeFailures.clear();
    disconnects.clear();
    roomListUpdates.clear();
    friendLists.clear();
    failures.clear();
}

// A prefix can match more than intended: "Event 1" also counts "Event 12 from 2", while "Event 1 "
// with the trailing space counts code 1 alone.
size_t RecordingListener::Count(std::string_view prefix) const {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return std::string_view(line).substr(0, prefix.size()) == prefix;
    }));
}

// Compares the whole line, unlike Count and IndexOf, which take a prefix.
bool RecordingListener::Has(std::string_view line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The search starts at the oldest line, so comparing two results tells which kind of callback came
// first. Check for -1 before comparing, as it sorts ahead of every real index.
long RecordingListener::IndexOf(std::string_view prefix) const {
    for (size_t i = 0; i < lines.size(); ++i)
        if (std::string_view(lines[i]).substr(0, prefix.size()) == prefix) return static_cast<long>(i);
    return -1;
}

std::vector<int> RecordingListener::EventCodes() const {
    std::vector<int> codes;
    for (const EventData& event : events) codes.push_back(event.code);
    return codes;
}

void RecordingListener::Add(std::string line) {
    lines.push_back(std::move(line));
    // The hook gets a reference into `lines`. It must copy the text before causing another Add,
    // since growth can move the stored strings.
    if (onLine) onLine(lines.back());
}

void RecordingListener::OnConnected() { Add("Connected"); }
void RecordingListener::OnConnectedToMaster() { Add("ConnectedToMaster"); }
void RecordingListener::OnDisconnected(ClientDisconnectCause cause) {
    // The typed record is stored before Add, here and in the other callbacks that keep one, so
    // that the hook can already read it.
    disconnects.push_back(cause);
    Add(fmt::format("Disconnected {}", ToString(cause)));
}
void RecordingListener::OnJoinedLobby() { Add("JoinedLobby"); }
void RecordingListener::OnLeftLobby() { Add("LeftLobby"); }
void RecordingListener::OnRoomListUpdate(const std::vector<RoomListing>& changes) {
    roomListUpdates.push_back(changes);
    Add(fmt::format("RoomListUpdate {}", changes.size()));
}
void RecordingListener::OnLobbyStatisticsUpdate(const LobbyStats& stats) {
    Add(fmt::format("LobbyStats rooms={} online={}", stats.roomCount, stats.playersOnline));
}
void RecordingListener::OnFriendListUpdate(const std::vector<FriendInfo>& friends) {
    friendLists.push_back(friends);
    Add(fmt::format("FriendList {}", friends.size()));
}
void RecordingListener::OnCreatedRoom() { Add("CreatedRoom"); }
void RecordingListener::OnCreateRoomFailed(ErrorCode code, const std::string& message) {
    // The message text is kept only in this record; the line carries just the code, which keeps
    // line comparisons independent of wording.
    failures.push_back({"CreateRoomFailed", code, message});
    Add(fmt::format("CreateRoomFailed {}", ToString(code)));
}
void RecordingListener::OnJoinedRoom() { Add("JoinedRoom"); }
void RecordingListener::OnJoinRoomFailed(ErrorCode code, const std::string& message) {
    failures.push_back({"JoinRoomFailed", code, message});
    Add(fmt::format("JoinRoomFailed {}", ToString(code)));
}
void RecordingListener::OnJoinRandomFailed(ErrorCode code, const std::string& message) {
    failures.push_back({"JoinRandomFailed", code, message});
    Add(fmt::format("JoinRandomFailed {}", ToString(code)));
}
void RecordingListener::OnLeftRoom() { Add("LeftRoom"); }
void RecordingListener::OnPlayerEnteredRoom(const Player& player) {
    Add(fmt::format("PlayerEntered {}", player.actorNumber));
}
void RecordingListener::OnPlayerLeftRoom(const Player& player) {
    Add(fmt::format("PlayerLeft {}", player.actorNumber));
}
void RecordingListener::OnMasterClientSwitched(const Player& newMaster) {
    Add(fmt::format("MasterSwitched {}", newMaster.actorNumber));
}
void RecordingListener::OnRoomPropertiesUpdate(const Hashtable& changed) { Add("RoomProps " + changed.ToString()); }
void RecordingListener::OnPlayerPropertiesUpdate(const Player& target, const Hashtable& changed) {
    Add(fmt::format("PlayerProps {} {}", target.actorNumber, changed.ToString()));
}
void RecordingListener::OnRoomFlagsUpdate(bool isOpen, bool isVisible) {
    Add(fmt::format("RoomFlags open={} visible={}", isOpen, isVisible));
}
void RecordingListener::OnPropertiesWriteFailed(const PropertyWriteFailure& failure) {
    writeFailures.push_back(failure);
    Add(fmt::format("WriteFailed {} {}", failure.requestId, ToString(failure.code)));
}
void RecordingListener::OnEvent(const EventData& event) {
    events.push_back(event);
    Add(fmt::format("Event {} from {}", event.code, event.senderActor));
}
void RecordingListener::OnOperationError(MessageType operation, ErrorCode code, const std::string& message) {
    failures.push_back({fmt::format("OperationError {}", ToString(operation)), code, message});
    Add(fmt::format("OperationError {} {}", ToString(operation), ToString(code)));
}

// ---- ClientCluster ----

ClientSettings ClusterClientSettings(const std::string& nickName, const std::string& address) {
    ClientSettings settings;
    settings.appVersion = "cluster-test";
    settings.nickName = nickName;
    settings.regionCode = "eu";
    settings.serverAddress = address;
    // Both time-outs are shorter than RunUntil's default of 10 seconds, so a single wait can
    // outlast them.
    settings.connectTimeoutSeconds = 5.0;
    settings.serverTimeoutSeconds = 4.0;
    settings.pingIntervalSeconds = 0.5;
    return settings;
}

// Members initialize in declaration order, and m_config is declared before m_now. The clock must
// read m_config, because the parameter has been moved from by then.
ClientCluster::ClientCluster(ClusterConfig config) : m_config(std::move(config)), m_now(m_config.startSeconds) {
    m_log = std::make_shared<spdlog::logger>("cluster", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    m_log->set_level(m_config.quietLogs ? spdlog::level::warn : spdlog::level::debug);
    auto network = LoopbackNetwork::Create(m_config.conditions);
    EXPECT_TRUE(network.ok()) << (network.ok() ? "" : network.error().ToString());
    m_network = network.value();
    m_transport = std::make_unique<LoopbackServerTransport>(m_network, m_config.server.transportConfig());
    m_server = std::make_unique<RoomServer>(m_config.server, *m_transport, m_log);
    Result<void> started = m_server->Start(m_now, m_config.address);
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error().ToString());
}

ClientCluster::~ClientCluster() {
    // Clients first: they hold transports on the network the server listens on.
    m_clients.clear();
    // The server was built on a reference to the transport, so it has to go first.
    m_server.reset();
    m_transport.reset();
}

size_t ClientCluster::AddClient(const std::string& nickName) {
    return AddClient(ClusterClientSettings(nickName, m_config.address));
}

size_t ClientCluster::AddClient(ClientSettings settings) {
    Member member;
    member.client = MakeRoomClient(std::move(settings), m_network, m_log);
    member.recorder = std::make_unique<RecordingListener>();
    member.client->AddListener(member.recorder.get());
    member.client->Service(m_now);  // the client learns the clock before it connects
    // Moving the Member leaves the recorder at its heap address, so the listener pointer given to
    // the client stays valid when the vector grows.
    m_clients.push_back(std::move(member));
    return m_clients.size() - 1;
}

void ClientCluster::Step() {
    // Time also passes for whoever is skipped below. A client that resumes after 200 skipped steps
    // of 0.01 sees its clock jump by about two seconds in one Service call.
    m_now += m_config.stepSeconds;
    if (!m_serverFrozen) m_server->Poll(m_now);
    for (Member& member : m_clients)
        if (member.servicing) member.client->Service(m_now);
}

void ClientCluster::RunFor(double seconds) {
    // Time moves in whole steps, so the run can overshoot: 0.025 seconds at a step of 0.01 takes
    // three steps.
    const double end = m_now + seconds;
    while (m_now < end) Step();
}

bool ClientCluster::RunUntil(const std::function<bool()>& done, double maxSeconds) {
    const double end = m_now + maxSeconds;
    while (!done() && m_now < end) Step();
    // Asked once more because the last step may have met the condition just as time ran out. The
    // predicate therefore runs at least twice per wait and should have no side effects.
    return done();
}

bool ClientCluster::Connect(size_t index) {
    RoomClient& c = client(index);
    if (!c.ConnectUsingSettings()) return false;
    // The wait also ends when the client is no longer connected, so a refused connection need not
    // use up the full time. The state check after it tells success from that ending.
    return RunUntil([&] { return c.state() == ConnectionState::ConnectedToMaster || !c.isConnected(); }) &&
           c.state() == ConnectionState::ConnectedToMaster;
}

bool ClientCluster::ConnectAll() {
    // Requests are started for all unconnected clients before any stepping, so their handshakes
    // share the same simulated time. If one cannot start, the clients before it keep their pending
    // connections.
    for (size_t i = 0; i < m_clients.size(); ++i)
        if (!client(i).isConnected() && !client(i).ConnectUsingSettings()) return false;
    // Unlike Connect, this does not stop early for a client that drops; the wait then runs to its
    // deadline unless that client becomes ready again.
    return RunUntil([&] {
        for (const Member& member : m_clients)
            if (!member.client->isConnectedAndReady()) return false;
        return true;
    });
}

bool ClientCluster::ConnectToLobby(size_t index) {
    RoomClient& c = client(index);
    if (!c.isConnected() && !Connect(index)) return false;
    if (!c.JoinLobby()) return false;
    return RunUntil([&] { return c.inLobby(); });
}

bool ClientCluster::CreateRoom(size_t index, const std::string& roomName, const RoomOptions& options) {
    RoomClient& c = client(index);
    if (!c.CreateRoom(roomName, options)) return false;
    // Leaving Joining only means the request was settled, since a refusal leaves that state too;
    // inRoom() decides the result.
    return RunUntil([&] { return c.state() != ConnectionState::Joining; }) && c.inRoom();
}

bool ClientCluster::JoinRoom(size_t index, const std::string& roomName, const std::string& password) {
    RoomClient& c = client(index);
    if (!c.JoinRoom(roomName, password)) return false;
    return RunUntil([&] { return c.state() != ConnectionState::Joining; }) && c.inRoom();
}

bool ClientCluster::WaitForPlayers(const std::vector<size_t>& indices, int count) {
    // The count must match exactly in each listed client's own view of its room, so extra players
    // fail the wait as well. An empty list succeeds without a step.
    return RunUntil([&] {
        for (size_t i : indices)
            if (client(i).currentRoom().playerCount() != count) return false;
        return true;
    });
}

// Does not step the cluster; the caller must go on stepping for the clients to react.
void ClientCluster::ShutdownServer() { m_server->Shutdown(); }

}  // namespace realtime::testing
