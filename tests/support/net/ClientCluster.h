#pragma once
// An embedded room server and N room clients on one loopback network, stepped together on a shared fake
// clock; and a listener that records every client callback in order. For realtime, scene and game tests.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "realtime/client/Client.h"
#include "realtime/server/Server.h"
#include "realtime/transport/LoopbackTransport.h"

namespace spdlog {
class logger;
}

namespace realtime::testing {

/// Records each callback as one line ("JoinedRoom", "Event 5 from 2", "RoomProps {a=1}", ...) plus the
/// records themselves, in the order they came.
class RecordingListener : public ClientListener {
public:
    std::vector<std::string> lines;
    std::vector<EventData> events;
    std::vector<PropertyWriteFailure> writeFailures;
    std::vector<ClientDisconnectCause> disconnects;
    std::vector<std::vector<RoomListing>> roomListUpdates;
    std::vector<std::vector<FriendInfo>> friendLists;
    /// (operation, code, text) of every failure callback (create, join, join random, operation error).
    struct Failure {
        std::string kind;
        ErrorCode code = ErrorCode::Ok;
        std::string message;
    };
    std::vector<Failure> failures;
    /// Runs inside every callback after it is recorded (a test's hook to act "during" a callback).
    std::function<void(const std::string& line)> onLine;

    void Clear();
    /// Lines starting with prefix.
    size_t Count(std::string_view prefix) const;
    bool Has(std::string_view line) const;
    /// Index of the first line starting with prefix, or -1.
    long IndexOf(std::string_view prefix) const;
    /// Event codes received, in order.
    std::vector<int> EventCodes() const;

    void OnConnected() override;
    void OnConnectedToMaster() override;
    void OnDisconnected(ClientDisconnectCause cause) override;
    void OnJoinedLobby() override;
    void OnLeftLobby() override;
    void OnRoomListUpdate(const std::vector<RoomListing>& changes) override;
    void OnLobbyStatisticsUpdate(const LobbyStats& stats) override;
    void OnFriendListUpdate(const std::vector<FriendInfo>& friends) override;
    void OnCreatedRoom() override;
    void OnCreateRoomFailed(ErrorCode code, const std::string& message) override;
    void OnJoinedRoom() override;
    void OnJoinRoomFailed(ErrorCode code, const std::string& message) override;
    void OnJoinRandomFailed(ErrorCode code, const std::string& message) override;
    void OnLeftRoom() override;
    void OnPlayerEnteredRoom(const Player& player) override;
    void OnPlayerLeftRoom(const Player& player) override;
    void OnMasterClientSwitched(const Player& newMaster) override;
    void OnRoomPropertiesUpdate(const Hashtable& changed) override;
    void OnPlayerPropertiesUpdate(const Player& target, const Hashtable& changed) override;
    void OnRoomFlagsUpdate(bool isOpen, bool isVisible) override;
    void OnPropertiesWriteFailed(const PropertyWriteFailure& failure) override;
    void OnEvent(const EventData& event) override;
    void OnOperationError(MessageType operation, ErrorCode code, const std::string& message) override;

private:
    void Add(std::string line);
};

struct ClusterConfig {
    LoopbackConditions conditions{};
    ServerConfig server{};
    std::string address = "arena";  // the loopback server's name
    double stepSeconds = 0.01;      // one Step of the shared clock
    double startSeconds = 100.0;    // the clock's first value (not 0, so offsets show)
    bool quietLogs = true;          // server and clients log warnings and errors only
};

/// The default settings of a cluster client (loopback address, short time-outs).
ClientSettings ClusterClientSettings(const std::string& nickName, const std::string& address = "arena");

/// An embedded RoomServer and clients on one LoopbackNetwork, stepped together. Every client has a
/// RecordingListener registered.
class ClientCluster {
public:
    explicit ClientCluster(ClusterConfig config = {});
    ~ClientCluster();
    ClientCluster(const ClientCluster&) = delete;
    ClientCluster& operator=(const ClientCluster&) = delete;

    /// Adds a client (not connected yet) named nickName with ClusterClientSettings; returns its index.
    size_t AddClient(const std::string& nickName);
    size_t AddClient(ClientSettings settings);
    RoomClient& client(size_t index) { return *m_clients.at(index).client; }
    RecordingListener& recorder(size_t index) { return *m_clients.at(index).recorder; }
    size_t clientCount() const { return m_clients.size(); }
    /// Stops (or resumes) servicing one client: as if its process hung.
    void SetServicing(size_t index, bool servicing) { m_clients.at(index).servicing = servicing; }

    RoomServer& server() { return *m_server; }
    LoopbackNetwork& network() { return *m_network; }
    double now() const { return m_now; }

    /// Advances the clock by one step and services the server, then every client in index order.
    void Step();
    void RunFor(double seconds);
    /// Steps until done() or maxSeconds of simulated time; returns done().
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10.0);

    /// Connects the client and waits for ConnectedToMaster (true) or gives up.
    bool Connect(size_t index);
    bool ConnectAll();
    /// Connects and joins the default lobby.
    bool ConnectToLobby(size_t index);
    /// client creates the room (already connected); waits for Joined.
    bool CreateRoom(size_t index, const std::string& roomName, const RoomOptions& options = {});
    bool JoinRoom(size_t index, const std::string& roomName, const std::string& password = {});
    /// Waits until every client in indices sees count players in its room.
    bool WaitForPlayers(const std::vector<size_t>& indices, int count);

    /// The server tells every client it shuts down and stops.
    void ShutdownServer();
    /// The server stops answering altogether, as a hung or vanished process: it is no longer polled.
    void FreezeServer() { m_serverFrozen = true; }

private:
    struct Member {
        std::unique_ptr<RoomClient> client;
        std::unique_ptr<RecordingListener> recorder;
        bool servicing = true;
    };

    ClusterConfig m_config;
    std::shared_ptr<spdlog::logger> m_log;
    std::shared_ptr<LoopbackNetwork> m_network;
    std::unique_ptr<LoopbackServerTransport> m_transport;
    std::unique_ptr<RoomServer> m_server;
    std::vector<Member> m_clients;
    double m_now = 0.0;
    bool m_serverFrozen = false;
};

}  // namespace realtime::testing
