#pragma once
// One person's game: the window, the backends attached to a client world, the room server it plays on (embedded
// unless --server), the lobby (or, for tests and benchmarks, a match straight away) and the frame loop.
#include <chrono>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "apps/hv-client/ClientOptions.h"

namespace hvclient {

/// Per-frame figures of a run.
struct FrameStats {
    int64_t frames = 0;
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;  // work of the frames (events, world, drawing), without the wait for the display
    int64_t drawCalls = 0;
    int lastDrawCalls = 0;
    double framesPerSecond() const { return wallSeconds > 0.0 ? static_cast<double>(frames) / wallSeconds : 0.0; }
    double cpuMsPerFrame() const { return frames > 0 ? cpuSeconds * 1000.0 / static_cast<double>(frames) : 0.0; }
    double drawCallsPerFrame() const {
        return frames > 0 ? static_cast<double>(drawCalls) / static_cast<double>(frames) : 0.0;
    }
};

class ClientApp {
public:
    explicit ClientApp(ClientOptions options);
    ~ClientApp();
    ClientApp(const ClientApp&) = delete;
    ClientApp& operator=(const ClientApp&) = delete;

    /// Opens the window and sets up the world; false with the reason printed.
    bool Start();
    /// One frame; false once the person (or the script) quit.
    bool Frame();
    /// Start, frames until quit or --frames, the screenshot and the report; the process exit code.
    int Run();

    const FrameStats& stats() const { return m_stats; }
    /// The local player is in the match scene with a body.
    bool inMatch() const;
    /// What the last frame showed, for the report.
    nlohmann::json Report();

private:
    /// The screenshot and the report of this frame, written at exit.
    void TakeRecord();

    struct Impl;
    std::unique_ptr<Impl> m;
    FrameStats m_stats;
};

}  // namespace hvclient
