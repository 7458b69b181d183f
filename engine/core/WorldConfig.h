#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class NavMeshCache;

/// How a world is set up. Every field has a usable default.
struct WorldConfig {
    std::string name = "world";        // tag of this world's log lines
    std::string logLevel;              // "trace" ... "off"; empty: $HV_LOG_LEVEL, else "info"
    std::string prefsPath;             // stored settings file; empty: $XDG_CONFIG_HOME/hv-arena/prefs.json
    bool persistPrefs = true;          // false: stored settings live in memory only (tests)
    std::string assetsDir;             // asset folder; empty: $HV_ASSETS, installed assets, ./assets
    uint64_t seed = 1;                 // seed of the world's Random
    float fixedDeltaTime = 0.02f;      // s, length of one physics step
    float maximumDeltaTime = 0.3333f;  // s, longest frame the fixed steps catch up on
    int maxFixedStepsPerFrame = 8;     // physics steps at most per frame
    /// Navigation meshes shared with the other worlds given the same cache (one build per map per process,
    /// optionally stored on disk). Null: the world keeps a cache of its own.
    std::shared_ptr<NavMeshCache> navMeshCache;

    /// Each problem as "field: value (rule)"; empty when valid.
    std::vector<std::string> Validate() const;
};

}  // namespace engine
