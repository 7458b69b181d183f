#pragma once
// One client of the load and what it has seen.
#include <cstdint>
#include <memory>
#include <string>

#include "bench/load/LoadOptions.h"
#include "bench/load/LoadResults.h"
#include "realtime/client/Client.h"

namespace spdlog {
class logger;
}

namespace hvload {

/// One client: connects, joins its room, streams states and probes, and counts what reaches it into the
/// results of its client thread (never shared with another thread).
class LoadBot final : public realtime::ClientListener {
public:
    LoadBot(const LoadOptions& options, const std::string& address, int room, int seat, LoadResults& results,
            std::shared_ptr<spdlog::logger> logger);
    ~LoadBot() override;
    LoadBot(const LoadBot&) = delete;
    LoadBot& operator=(const LoadBot&) = delete;

    realtime::RoomClient& client() { return *m_client; }
    const std::string& problem() const { return m_problem; }

    /// Services the client at now; once connected it asks for its room (once).
    void Service(double now);
    /// True when in its room and the room holds every expected player.
    bool isSeated() const;

    /// Schedules the first state and probe of the window: spread (0..1) of one interval after start, so the
    /// clients do not all send in the same pass.
    void StartWindow(double start, double spread, double stateInterval, double probeInterval);
    /// Sends the states and probes due by now (none at or after end).
    void SendDue(double now, double end, double stateInterval, double probeInterval);
    /// From now on nothing received is counted and a disconnect is no fault.
    void setLeaving() { m_leaving = true; }

    void OnEvent(const realtime::EventData& event) override;
    void OnJoinRoomFailed(realtime::ErrorCode code, const std::string& message) override;
    void OnCreateRoomFailed(realtime::ErrorCode code, const std::string& message) override;
    void OnDisconnected(realtime::ClientDisconnectCause cause) override;

private:
    void Fail(std::string text);

    std::unique_ptr<realtime::RoomClient> m_client;
    std::string m_roomName;
    int32_t m_players = 0;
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

}  // namespace hvload
