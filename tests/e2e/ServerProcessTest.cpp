// End to end: a real hv-server process on loopback UDP, two room clients over ENet. The server is started as
// a child process, serves a room, and is stopped with SIGTERM; it must exit 0 and the clients must hear it.
// Every wait is bounded; no assertion is about how long anything took.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/net/ChildProcess.h"
#include "tests/support/net/FreePort.h"
#include "tests/support/net/HttpGet.h"

#include "realtime/client/Client.h"
#include "realtime/server/StaffPassword.h"
#include "tests/e2e/ProgramRun.h"
#include "tests/support/net/ClientCluster.h"

namespace realtime {
namespace {

using testing::RecordingListener;

// Starts the real hv-server as a child process and drives two room clients against it over
// loopback UDP. UdpClients owns the clients and their recorders, and its RunUntil is the pump: the
// clients make progress only while it services them, so a test makes a request and then waits in
// RunUntil for the effect. The tests cover a shared room, the ways a drain after SIGTERM can end,
// staff logins with the metrics page, and the refusal of a bad staff file.
std::string ServerBinary() {
#ifdef HV_SERVER_BINARY
    return HV_SERVER_BINARY;
#else
    return std::string(HV_BINARY_DIR) + "/apps/hv-server/hv-server";
#endif
}

using testsupport::FreeTcpPort;
using testsupport::FreeUdpPort;

/// A file in the temporary folder for the length of a test.
class TempFile {
public:
    // The process id goes after the whole name, so hv-e2e-staff.json becomes something like
    // hv-e2e-staff.json-4711 and parallel test processes do not share a file.
    TempFile(const std::string& name, const std::string& text)
            : m_path((std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))).string()) {
        // The unnamed stream closes at the end of this statement, so the whole text is in the file
        // before a server is given its path.
        std::ofstream(m_path, std::ios::binary) << text;
    }
    ~TempFile() { std::remove(m_path.c_str()); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

using ServerProcess = testsupport::ChildProcess;

// Read from the steady clock, which never jumps back, so timeouts are not upset when the system
// time is set. The value has no meaning as a date.
double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

/// Two clients on the real clock.
struct UdpClients {
    explicit UdpClients(uint16_t port) {
        for (const char* nick : {"Ann", "Bob"}) {
            ClientSettings settings;
            settings.appVersion = "e2e";
            settings.nickName = nick;
            settings.serverAddress = "127.0.0.1:" + std::to_string(port);
            settings.connectTimeoutSeconds = 3.0;
            settings.serverTimeoutSeconds = 8.0;
            clients.push_back(MakeRoomClient(settings));
            // Recorder i listens to client i. The client is handed a plain pointer, which stays
            // valid when the vector grows because each recorder has its own allocation.
            recorders.push_back(std::make_unique<RecordingListener>());
            clients.back()->AddListener(recorders.back().get());
        }
        // Hands both clients a first clock reading before a test can ask them to connect.
        Service();
    }

    void Service() {
        const double now = WallSeconds();
        for (auto& client : clients) client->Service(now);
    }

    /// Services both clients until done() or maxSeconds of wall time pass; returns done().
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10.0) {
        const double end = WallSeconds() + maxSeconds;
        // The condition is tested before any servicing, so one that already holds returns at once.
        // Both clients are serviced whichever one the test waits for, which keeps the other's
        // connection going too.
        while (!done() && WallSeconds() < end) {
            Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more so that a condition met by the last pass before the time limit still
        // counts. A condition must therefore stay true once it has become true.
        return done();
    }

    /// Connects one client, trying again while the server process may still be starting.
    bool Connect(RoomClient& client) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            // A refusal to even begin is final; only attempts that began and then failed are
            // repeated.
            if (!client.ConnectUsingSettings()) return false;
            // Ends on either outcome, so a failed attempt does not use up the full ten seconds. If
            // each try ends at the 3 s connect timeout, five of them give the server about 15 s to
            // come up.
            RunUntil([&] { return client.isConnectedAndReady() || client.state() == ConnectionState::Disconnected; });
            if (client.isConnectedAndReady()) return true;
        }
        return false;
    }

    std::vector<std::unique_ptr<RoomClient>> clients;
    std::vector<std::unique_ptr<RecordingListener>> recorders;
};

TEST(ServerProcessE2e, TwoUdpClientsShareARoomAndHearTheServerStop) {
    const std::string binary = ServerBinary();
    struct stat info {};
    ASSERT_EQ(::stat(binary.c_str(), &info), 0) << "hv-server is not built at " << binary;
    const std::optional<uint16_t> port = FreeUdpPort();
    const std::optional<uint16_t> chatPort = FreeUdpPort();
    ASSERT_TRUE(port && chatPort);

    ServerProcess server;
    ASSERT_TRUE(server.Start(binary, {"--bind", "127.0.0.1", "--port", std::to_string(*port), "--chat-port",
                                      std::to_string(*chatPort), "--log-level", "warn"}));
    UdpClients udp(*port);
    RoomClient& ann = *udp.clients[0];
    RoomClient& bob = *udp.clients[1];
    RecordingListener& annSaw = *udp.recorders[0];
    RecordingListener& bobSaw = *udp.recorders[1];

    ASSERT_TRUE(udp.Connect(ann)) << "no session with the server on port " << *port;
    // Checks that the child is still running at this point, so a server that died early is
    // reported here and not as a puzzling failure later.
    ASSERT_FALSE(server.Exited());
    ASSERT_TRUE(udp.Connect(bob));

    ASSERT_TRUE(ann.CreateRoom("e2e-room").ok());
    ASSERT_TRUE(udp.RunUntil([&] { return ann.inRoom(); }));
    ASSERT_TRUE(bob.JoinRoom("e2e-room").ok());
    // Each client keeps its own view of the room, so Bob being inside does not mean Ann has heard
    // of it yet. Both are awaited before either view is checked.
    ASSERT_TRUE(udp.RunUntil([&] { return bob.inRoom() && ann.currentRoom().playerCount() == 2; }));
    // Actor numbers follow the order of entry: Ann created the room and is 1 and its master, Bob
    // joined second and is 2.
    EXPECT_EQ(bob.currentRoom().masterClientActorNumber(), 1);
    EXPECT_EQ(bob.localPlayer().actorNumber, 2);

    // A property one way, an event the other.
    ASSERT_TRUE(ann.SetRoomProperties(Hashtable{{"rTr", int32_t{300}}, {"RoomTime", 12.5f}}).ok());
    // The result of the call covers only Ann's side; that the change reached Bob shows in his
    // recorder.
    ASSERT_TRUE(udp.RunUntil([&] { return bobSaw.Count("RoomProps") == 1; }));
    EXPECT_EQ(bob.currentRoom().customProperties().GetAs<int32_t>("rTr"), 300);
    EXPECT_EQ(bob.currentRoom().customProperties().GetAs<float>("RoomTime"), 12.5f);
    ASSERT_TRUE(bob.RaiseEvent(106, Hashtable{{"killer", "Bob"}, {"headshot", true}},
                               RaiseEventOptions::To(ReceiverGroup::All))
                        .ok());
    // The event goes to ReceiverGroup::All, which includes the sender, so Bob must get his own
    // event back as well.
    ASSERT_TRUE(udp.RunUntil([&] { return annSaw.events.size() == 1 && bobSaw.events.size() == 1; }));
    EXPECT_EQ(annSaw.events[0].code, 106);
    EXPECT_EQ(annSaw.events[0].senderActor, 2);
    EXPECT_EQ(annSaw.events[0].content, Value(Hashtable{{"killer", "Bob"}, {"headshot", true}}));
    EXPECT_GT(ann.serverTime(), 0.0);

    ASSERT_TRUE(server.Signal(SIGTERM));
    // The clients go on being serviced while the process shuts down, so they can take in the
    // server's goodbye.
    ASSERT_TRUE(udp.RunUntil([&] { return server.Exited(); }, 15.0)) << "hv-server did not stop on SIGTERM";
    // An unhandled SIGTERM would kill the process, and then this is false. True together with
    // status 0 means the server caught the signal and ended by itself.
    EXPECT_TRUE(WIFEXITED(server.exitStatus()));
    EXPECT_EQ(WEXITSTATUS(server.exitStatus()), 0);
    // The process may be seen to exit before the clients have handled the disconnect, so this is a
    // wait of its own.
    ASSERT_TRUE(udp.RunUntil([&] {
        return ann.state() == ConnectionState::Disconnected && bob.state() == ConnectionState::Disconnected;
    }));
    EXPECT_EQ(ann.disconnectCause(), ClientDisconnectCause::ServerShutdown);
    EXPECT_EQ(bob.disconnectCause(), ClientDisconnectCause::ServerShutdown);
    EXPECT_EQ(annSaw.disconnects.size(), 1u);
}

/// hv-server on free loopback ports with `extra` flags; the test fails when it cannot start.
struct StartedServer {
    ServerProcess process;
    // The port for room clients, 0 until StartServer has picked one. The chat port is not kept.
    uint16_t port = 0;
};

// Returns false without starting anything when the program is not there or no port is free. True
// does not mean the server answers yet; UdpClients::Connect does the waiting for that.
bool StartServer(StartedServer& server, const std::vector<std::string>& extra) {
    const std::string binary = ServerBinary();
    struct stat info {};
    const std::optional<uint16_t> port = FreeUdpPort();
    const std::optional<uint16_t> chatPort = FreeUdpPort();
    if (::stat(binary.c_str(), &info) != 0 || !port || !chatPort) return false;
    server.port = *port;
    std::vector<std::string> args{"--bind", "127.0.0.1", "--log-level", "warn"};
    args.insert(args.end(), {"--port", std::to_string(*port), "--chat-port", std::to_string(*chatPort)});
    args.insert(args.end(), extra.begin(), extra.end());
    return server.process.Start(binary, args);
}

/// Client `i` asks for new rooms until one is refused (the server may still create one that was asked for before
/// the signal took effect: the client leaves it and asks again).
bool NewRoomIsRefused(UdpClients& udp, size_t i) {
    RoomClient& client = *udp.clients[i];
    int attempt = 0;
    // Each pass does at most one thing, depending on the client's state: in a room it leaves, back
    // on the master it asks for the next name, and in between it just waits. If the first request
    // still gets through, the client enters fresh0, leaves it and asks for fresh1.
    return udp.RunUntil([&] {
        // Failures are never cleared here, so the client must not have had one recorded before
        // this call, or it would return true without asking.
        if (!udp.recorders[i]->failures.empty()) return true;
        if (client.inRoom())
            (void)client.LeaveRoom();
        else if (client.state() == ConnectionState::ConnectedToMaster)
            (void)client.CreateRoom("fresh" + std::to_string(attempt++));
        return false;
    });
}

TEST(ServerProcessE2e, SigtermDrainsNewRoomsAreRefusedAndTheServerStopsWhenTheLastRoomEnds) {
    StartedServer server;
    // 600 seconds is far beyond the 15 the test waits for the exit, so the server can only stop in
    // time because the last room ended.
    ASSERT_TRUE(StartServer(server, {"--drain-seconds", "600"}));
    UdpClients udp(server.port);
    RoomClient& ann = *udp.clients[0];
    RoomClient& bob = *udp.clients[1];
    ASSERT_TRUE(udp.Connect(ann));
    ASSERT_TRUE(udp.Connect(bob));
    ASSERT_TRUE(ann.CreateRoom("running").ok());
    ASSERT_TRUE(udp.RunUntil([&] { return ann.inRoom(); }));

    ASSERT_TRUE(server.process.Signal(SIGTERM));
    // The server goes on serving: a new room is refused, the running one is joined.
    ASSERT_TRUE(NewRoomIsRefused(udp, 1));
    // A draining server gives the same reason as a full one. Checking it rules out other causes,
    // such as a name already in use.
    EXPECT_TRUE(udp.recorders[1]->Has("CreateRoomFailed ServerFull"));
    ASSERT_TRUE(bob.JoinRoom("running").ok());
    ASSERT_TRUE(udp.RunUntil([&] { return bob.inRoom() && ann.currentRoom().playerCount() == 2; }));
    // The drain must not end while the room still has players.
    EXPECT_FALSE(server.process.Exited());

    // The room ends when both leave; then the drained server exits by itself.
    ASSERT_TRUE(ann.LeaveRoom().ok());
    // The room lasts as long as someone is in it, so both have to leave before the drain can
    // finish.
    ASSERT_TRUE(bob.LeaveRoom().ok());
    ASSERT_TRUE(udp.RunUntil([&] { return server.process.Exited(); }, 15.0)) << "hv-server did not stop once drained";
    EXPECT_TRUE(WIFEXITED(server.process.exitStatus()));
    EXPECT_EQ(WEXITSTATUS(server.process.exitStatus()), 0);
}

TEST(ServerProcessE2e, DrainEndsAtItsTimeLimitOrOnASecondSigterm) {
    for (const bool secondSignal : {false, true}) {
        SCOPED_TRACE(secondSignal ? "second SIGTERM" : "time limit");
        StartedServer server;
        // With a second signal the limit is 600 s, so it cannot be what stops the server within
        // the 15 s wait; without one, the limit of 1 s has to do it.
        ASSERT_TRUE(StartServer(server, {"--drain-seconds", secondSignal ? "600" : "1"}));
        UdpClients udp(server.port);
        RoomClient& ann = *udp.clients[0];
        ASSERT_TRUE(udp.Connect(ann));
        ASSERT_TRUE(ann.CreateRoom("endless").ok());
        // Ann stays in this room to the end, so the drain cannot finish by running out of rooms.
        ASSERT_TRUE(udp.RunUntil([&] { return ann.inRoom(); }));

        ASSERT_TRUE(server.process.Signal(SIGTERM));
        if (secondSignal) {
            // The drain has begun once a new room is refused; the second signal then stops the server.
            ASSERT_TRUE(udp.Connect(*udp.clients[1]));
            ASSERT_TRUE(NewRoomIsRefused(udp, 1));
            // Sending both signals back to back would not do: a second SIGTERM that arrives while
            // the first is still pending merges with it, and the server would see only one.
            ASSERT_TRUE(server.process.Signal(SIGTERM));
        }
        ASSERT_TRUE(udp.RunUntil([&] { return server.process.Exited(); }, 15.0)) << "hv-server did not stop";
        EXPECT_TRUE(WIFEXITED(server.process.exitStatus()));
        EXPECT_EQ(WEXITSTATUS(server.process.exitStatus()), 0);
        ASSERT_TRUE(udp.RunUntil([&] { return ann.state() == ConnectionState::Disconnected; }));
        // Ann must be told of the shutdown, not left to find out through her own 8 s server
        // timeout.
        EXPECT_EQ(ann.disconnectCause(), ClientDisconnectCause::ServerShutdown);
    }
}

}  // namespace
}  // namespace realtime

namespace realtime {
namespace {

TEST(ServerProcessE2e, StaffFileLoginsAndMetricsOfTheRealServer) {
    const std::string binary = ServerBinary();
    const std::optional<uint16_t> port = FreeUdpPort();
    const std::optional<uint16_t> chatPort = FreeUdpPort();
    // Metrics are fetched over HTTP, so this port has to be free for TCP, unlike the two UDP
    // ports.
    const std::optional<uint16_t> metricsPort = FreeTcpPort();
    ASSERT_TRUE(port && chatPort && metricsPort);
    // The hash is made while the test runs, by the function from the server's own StaffPassword
    // header. The file is declared before the server, so it is deleted only after the server
    // object is gone.
    const TempFile staff("hv-e2e-staff.json", "{\"accounts\": [{\"name\": \"Ann\", \"role\": \"Admin\", "
                                              "\"passwordHash\": \"" +
                                                      HashStaffPassword("right") + "\"}]}");

    ServerProcess server;
    ASSERT_TRUE(server.Start(binary, {"--bind", "127.0.0.1", "--port", std::to_string(*port), "--chat-port",
                                      std::to_string(*chatPort), "--log-level", "warn", "--staff-file", staff.path(),
                                      "--metrics-port", std::to_string(*metricsPort)}));
    UdpClients udp(*port);
    RoomClient& ann = *udp.clients[0];
    RoomClient& bob = *udp.clients[1];
    ASSERT_TRUE(udp.Connect(ann)) << "no session with the server on port " << *port;
    ASSERT_TRUE(udp.Connect(bob));
    ASSERT_TRUE(ann.CreateRoom("e2e-staff").ok());
    ASSERT_TRUE(udp.RunUntil([&] { return ann.inRoom(); }));
    ASSERT_TRUE(bob.JoinRoom("e2e-staff").ok());
    ASSERT_TRUE(udp.RunUntil([&] { return bob.inRoom() && ann.currentRoom().playerCount() == 2; }));
    ASSERT_TRUE(ann.StaffLogin("Ann", "right").ok());
    ASSERT_TRUE(udp.RunUntil([&] {
        // Actor 1 is Ann, who created the room. Looking through Bob's client shows that the role
        // was passed on to others and not just set at the one who logged in. The player may be
        // absent, hence the test before the lookup.
        const std::optional<Player> seen = bob.GetPlayer(1);
        return seen && seen->customProperties.GetAs<std::string>(StaffRoleKey) == "Admin";
    })) << "Bob never saw the role the server stamped";

    // The server publishes once a second: wait for a scrape that shows the room and the login.
    std::string page;
    // Matches a whole line, so "hv_rooms 1" is not found in "hv_rooms 12". It captures page by
    // reference and so reads the latest scrape.
    const auto shows = [&](const std::string& line) { return page.find("\n" + line + "\n") != std::string::npos; };
    EXPECT_TRUE(udp.RunUntil(
            [&] {
                // Both lines must show in one and the same scrape, as each pass replaces the page.
                page = testsupport::HttpBody(testsupport::HttpGet(*metricsPort, "/metrics"));
                return shows("hv_rooms 1") && shows("hv_staff_logins_total{result=\"accepted\"} 1");
            },
            10.0))
            << page;
    // Read from the scrape that ended the wait: Ann and Bob are the two players in rooms.
    EXPECT_TRUE(shows("hv_players{where=\"rooms\"} 2")) << page;
    // Only the name and label are looked for, with the space before the value, because the count
    // depends on how much traffic there was.
    EXPECT_NE(page.find("hv_messages_received_total{service=\"rooms\"} "), std::string::npos) << page;
    EXPECT_NE(page.find("hv_messages_received_total{service=\"chat\"} "), std::string::npos) << page;
    EXPECT_NE(page.find("process_cpu_seconds_total "), std::string::npos) << page;

    ASSERT_TRUE(server.Signal(SIGTERM));
    ASSERT_TRUE(udp.RunUntil([&] { return server.Exited(); }, 15.0)) << "hv-server did not stop on SIGTERM";
    EXPECT_EQ(WEXITSTATUS(server.exitStatus()), 0);
}

TEST(ServerProcessE2e, ABadStaffFileStopsTheStartWithAClearMessage) {
    // The password stands in the file as clear text where a hash belongs, which is the mistake the
    // server has to catch.
    const TempFile clear("hv-e2e-clear-staff.json",
                         "{\"accounts\": [{\"name\": \"Ann\", \"role\": \"Admin\", \"passwordHash\": \"hunter2\"}]}");
    // RunProgram returns only when the program has ended, so the server has to refuse the file and
    // exit for the test to go on.
    const hve2e::ProgramRun run = hve2e::RunProgram({ServerBinary(), "--staff-file", clear.path()});
    EXPECT_EQ(run.status, 2);
    // The message gives the place in the file by index and field, so a bad entry can be found
    // without its value being printed.
    EXPECT_NE(run.errors.find("staffAccounts[0].passwordHash: not an Argon2id hash"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("hunter2"), std::string::npos) << "the clear value is never echoed";
    // For a missing file only a failing exit is required; neither the exact status nor the wording
    // is fixed.
    const hve2e::ProgramRun missing = hve2e::RunProgram({ServerBinary(), "--staff-file", "/nonexistent/staff.json"});
    EXPECT_NE(missing.status, 0);
}

}  // namespace
}  // namespace realtime
