#include "bench/load/LoadRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include <fmt/format.h>
#include <spdlog/logger.h>

#include "bench/load/ServerProcess.h"
#include "realtime/client/Client.h"
#include "realtime/protocol/Codec.h"

namespace hvload {

using namespace realtime;

namespace {

/// The program's monotonic clock, seconds. Read here, in the app, and handed to every Service.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

/// A state record as a game streams it: sequence, send time, position, rotation, flags. About 60 bytes.
Value StateContent(int32_t sequence, double sentAt, double phase) {  // phase: radians along a circle
    const float angle = static_cast<float>(phase);
    const Vector3 position{10.0f * std::cos(angle), 1.0f, 10.0f * std::sin(angle)};
    const Quaternion rotation{0.0f, std::sin(angle / 2.0f), 0.0f, std::cos(angle / 2.0f)};
    return Value(ValueArray{Value(sequence), Value(sentAt), Value(position), Value(rotation), Value(uint8_t{1})});
}

/// The send time of a state record, or nullopt when the content is not one.
std::optional<double> StateSentAt(const Value& content) {
    const auto* items = content.TryGet<ValueArray>();
    if (!items || items->size() != 5) return std::nullopt;
    const auto& v = *items;
    if (!v[0].is<int32_t>() || !v[1].is<double>() || !v[2].is<Vector3>() || !v[3].is<Quaternion>() ||
        !v[4].is<uint8_t>())
        return std::nullopt;
    return *v[1].TryGet<double>();
}

Value ProbeContent(int32_t sequence, double sentAt) { return Value(ValueArray{Value(sequence), Value(sentAt)}); }

std::optional<double> ProbeSentAt(const Value& content) {
    const auto* items = content.TryGet<ValueArray>();
    if (!items || items->size() != 2 || !(*items)[1].is<double>()) return std::nullopt;
    return *(*items)[1].TryGet<double>();
}

}  // namespace

/// One client of the load and what it has seen.
class LoadRun::Bot final : public ClientListener {
public:
    Bot(const LoadOptions& options, const std::string& address, int room, int seat, LoadResults& results,
        std::shared_ptr<spdlog::logger> logger)
            : m_room(room), m_results(results) {
        ClientSettings settings;
        settings.appVersion = "hv-load";
        settings.nickName = fmt::format("load-{}-{}", room, seat);
        settings.userId = settings.nickName;
        settings.serverAddress = address;
        settings.connectTimeoutSeconds = options.setupTimeoutSeconds;
        m_client = MakeRoomClient(std::move(settings), {}, std::move(logger));
        m_client->AddListener(this);
    }
    ~Bot() override { m_client->RemoveListener(this); }

    RoomClient& client() { return *m_client; }
    const std::string& problem() const { return m_problem; }

    /// Services the client at now; once connected it asks for its room (once).
    void Service(double now) {
        m_now = now;
        m_client->Service(now);
        if (!m_joinAsked && m_client->state() == ConnectionState::ConnectedToMaster) {
            m_joinAsked = true;
            RoomOptions room;
            room.maxPlayers = m_maxPlayers;
            if (auto asked = m_client->JoinOrCreateRoom(fmt::format("hv-load-{}", m_room), room); !asked)
                Fail(fmt::format("JoinOrCreateRoom refused: {}", asked.error().ToString()));
        }
    }
    void setMaxPlayers(int32_t maxPlayers) { m_maxPlayers = maxPlayers; }

    /// True when in its room and the room holds every expected player.
    bool isSeated(int32_t players) const {
        return m_client->inRoom() && m_client->currentRoom().playerCount() == players;
    }

    /// Schedules the first state and probe of the window: spread over one interval so the clients do not
    /// all send in the same pass.
    void StartWindow(double start, double spread, double stateInterval, double probeInterval) {
        m_actor = m_client->currentRoom().localActorNumber();
        m_nextState = start + spread * stateInterval;
        m_nextProbe = start + spread * (probeInterval > 0.0 ? probeInterval : 0.0);
        m_probing = probeInterval > 0.0;
    }

    /// Sends the states and probes due by now (none at or after end).
    void SendDue(double now, double end, double stateInterval, double probeInterval) {
        while (m_nextState <= now && m_nextState < end) {
            RaiseEventOptions options;  // to Others
            options.reliable = false;
            const Value content = StateContent(m_stateSequence, now, 0.05 * m_stateSequence);
            if (m_client->RaiseEvent(StateEventCode, content, options))
                ++m_results.statesSent;
            else
                ++m_results.statesRefused;
            ++m_stateSequence;
            m_nextState += stateInterval;
        }
        while (m_probing && m_nextProbe <= now && m_nextProbe < end) {
            if (m_client->RaiseEvent(ProbeEventCode, ProbeContent(m_probeSequence++, now),
                                     RaiseEventOptions::ToActors({m_actor})))
                ++m_results.probesSent;
            m_nextProbe += probeInterval;
        }
    }

    void OnEvent(const EventData& event) override {
        if (m_leaving) return;  // after the drain: not counted
        if (event.code == StateEventCode) {
            const auto sentAt = StateSentAt(event.content);
            if (!sentAt || event.senderActor == m_actor) {
                ++m_results.malformedStates;
                return;
            }
            ++m_results.delivered;
            m_results.stateLatency.Add(m_now - *sentAt);
        } else if (event.code == ProbeEventCode && event.senderActor == m_actor) {
            if (const auto sentAt = ProbeSentAt(event.content)) {
                ++m_results.probesAnswered;
                m_results.probeRoundTrip.Add(m_now - *sentAt);
            }
        }
    }
    void OnJoinRoomFailed(ErrorCode code, const std::string& message) override {
        Fail(fmt::format("join refused: {} {}", ToString(code), message));
    }
    void OnCreateRoomFailed(ErrorCode code, const std::string& message) override {
        Fail(fmt::format("create refused: {} {}", ToString(code), message));
    }
    void OnDisconnected(ClientDisconnectCause cause) override {
        if (!m_leaving) Fail(fmt::format("disconnected: {}", ToString(cause)));
    }
    void setLeaving() { m_leaving = true; }

private:
    void Fail(std::string text) {
        if (m_problem.empty()) m_problem = fmt::format("{}: {}", m_client->nickName(), std::move(text));
    }

    std::unique_ptr<RoomClient> m_client;
    int m_room = 0;
    int32_t m_maxPlayers = 0;
    LoadResults& m_results;
    std::string m_problem;
    bool m_joinAsked = false;
    bool m_leaving = false;
    bool m_probing = false;
    double m_now = 0.0;
    int32_t m_actor = 0;
    double m_nextState = 0.0;
    double m_nextProbe = 0.0;
    int32_t m_stateSequence = 0;
    int32_t m_probeSequence = 0;
};

LoadRun::LoadRun(LoadOptions options, std::string address, std::function<std::optional<double>()> serverCpu,
                 std::shared_ptr<spdlog::logger> clientLogger)
        : m_options(std::move(options)), m_address(std::move(address)), m_serverCpu(std::move(serverCpu)),
          m_clientLogger(std::move(clientLogger)) {}

LoadRun::~LoadRun() = default;

LoadResults LoadRun::Run() {
    LoadResults results;
    {
        // Frame sizes of one state, for the report.
        const Value content = StateContent(0, Now(), 0.0);
        RaiseEvent frame;
        frame.code = StateEventCode;
        frame.content = content;
        frame.reliable = false;
        results.stateContentBytes = MeasureValue(content).valueOr(0);
        results.stateFrameBytes = MeasureMessage(frame).valueOr(0);
    }
    if (SetUp(results)) Stream(results);
    TearDown();
    return results;
}

bool LoadRun::SetUp(LoadResults& results) {
    const double start = Now();
    for (int room = 0; room < m_options.rooms; ++room)
        for (int seat = 0; seat < m_options.playersPerRoom; ++seat) {
            m_bots.push_back(std::make_unique<Bot>(m_options, m_address, room, seat, results, m_clientLogger));
            m_bots.back()->setMaxPlayers(m_options.playersPerRoom);
        }
    for (auto& bot : m_bots) {
        bot->client().Service(Now());
        if (auto connecting = bot->client().ConnectUsingSettings(); !connecting) {
            results.problems.push_back(
                    fmt::format("{}: cannot connect: {}", bot->client().nickName(), connecting.error().ToString()));
            return false;
        }
    }
    const double deadline = start + m_options.setupTimeoutSeconds;
    const auto pause = std::chrono::microseconds(m_options.sleepMicros);
    while (Now() < deadline) {
        size_t seated = 0;
        for (auto& bot : m_bots) {
            bot->Service(Now());
            if (!bot->problem().empty()) {
                results.problems.push_back(bot->problem());
                return false;
            }
            seated += bot->isSeated(m_options.playersPerRoom) ? 1 : 0;
        }
        if (seated == m_bots.size()) {
            results.setupComplete = true;
            results.setupSeconds = Now() - start;
            return true;
        }
        std::this_thread::sleep_for(pause);
    }
    size_t seated = 0;
    for (auto& bot : m_bots) seated += bot->isSeated(m_options.playersPerRoom) ? 1 : 0;
    results.problems.push_back(fmt::format("set-up did not finish within {} s: {} of {} clients in full rooms",
                                           m_options.setupTimeoutSeconds, seated, m_bots.size()));
    return false;
}

void LoadRun::Stream(LoadResults& results) {
    const double stateInterval = 1.0 / m_options.statesPerSecond;
    const double probeInterval = m_options.probesPerSecond > 0.0 ? 1.0 / m_options.probesPerSecond : 0.0;
    const auto pause = std::chrono::microseconds(m_options.sleepMicros);
    const size_t botCount = m_bots.size();

    const double start = Now();
    const double end = start + m_options.durationSeconds;
    const double stop = end + m_options.drainSeconds;
    for (size_t i = 0; i < botCount; ++i)
        m_bots[i]->StartWindow(start, static_cast<double>(i) / static_cast<double>(botCount), stateInterval,
                               probeInterval);
    const std::optional<double> serverCpuStart = m_serverCpu ? m_serverCpu() : std::nullopt;
    const double ownCpuStart = OwnCpuSeconds();

    // The window's figures are taken once, when sending ends (the drain is not part of them).
    bool windowClosed = false;
    uint64_t passes = 0;
    auto closeWindow = [&](double now) {
        windowClosed = true;
        results.windowSeconds = now - start;
        results.generatorCpuSeconds = OwnCpuSeconds() - ownCpuStart;
        const std::optional<double> serverCpuEnd = m_serverCpu ? m_serverCpu() : std::nullopt;
        if (serverCpuStart && serverCpuEnd) results.serverCpuSeconds = *serverCpuEnd - *serverCpuStart;
        results.servicePassesPerSecond = static_cast<double>(passes) / results.windowSeconds;
    };
    for (double now = Now(); now < stop; now = Now()) {
        if (!windowClosed && now >= end) closeWindow(now);
        for (auto& bot : m_bots) {
            const double botNow = Now();
            if (!windowClosed) bot->SendDue(botNow, end, stateInterval, probeInterval);
            bot->Service(botNow);
        }
        ++passes;
        std::this_thread::sleep_for(pause);
    }
    if (!windowClosed) closeWindow(Now());  // no drain: the window ends with the loop

    results.expectedDeliveries = results.statesSent * static_cast<uint64_t>(m_options.playersPerRoom - 1);
    double pingSum = 0.0;
    size_t pinged = 0;
    for (auto& bot : m_bots) {
        if (!bot->problem().empty()) results.problems.push_back(bot->problem());
        if (bot->client().stats().pongsReceived > 0) {
            pingSum += bot->client().roundTripSeconds();
            ++pinged;
        }
    }
    results.meanClientPingSeconds = pinged ? pingSum / static_cast<double>(pinged) : 0.0;
}

void LoadRun::TearDown() {
    for (auto& bot : m_bots) {
        bot->setLeaving();
        bot->client().Disconnect();
    }
    const double deadline = Now() + 2.0;
    while (Now() < deadline) {
        bool allDown = true;
        for (auto& bot : m_bots) {
            bot->client().Service(Now());
            allDown = allDown && !bot->client().isConnected();
        }
        if (allDown) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_bots.clear();
}

}  // namespace hvload
