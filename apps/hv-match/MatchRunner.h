#pragma once
// The headless match: N client worlds in one process that connect to a room server (an embedded one unless an
// address is given), create or join one room, pick sides, spawn and play the match to its end.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/hv-match/RunnerOptions.h"

namespace hvmatch {

struct RunnerResult {
    bool finished = false;     // every client still in the match saw it end
    std::string ending;        // how the run ended, as the report states it
    double gameSeconds = 0.0;  // simulated
    double wallSeconds = 0.0;  // real
    // The same from the frame every client was first in the match (scene loads and navigation meshes built) to
    // the end; zero when that frame never came.
    double playingGameSeconds = 0.0;
    double playingWallSeconds = 0.0;
    nlohmann::json report;
};

/// The assets folder: $HV_ASSETS, else the installed kit's, else the source tree's (engine::DefaultAssetsDir).
std::string AssetsDir();
/// The names of the maps in the assets folder's maps/, sorted.
std::vector<std::string> AvailableMaps(const std::string& assetsDir);

/// Runs the whole match from options that passed Validate; unless quiet, prints state changes, spawns, the kill
/// feed as it happens, the clock every 10 seconds and the final standings.
RunnerResult RunMatch(const RunnerOptions& options);

}  // namespace hvmatch
