/*
 * Checks the build settings field by field and collects a readable line for each broken rule, so a
 * caller sees all the problems at once. BuildNavMeshTiles runs it first and builds only when the
 * list is empty, which lets the later divisions and conversions to voxel units rely on these
 * ranges.
 */
#include "engine/navigation/NavMeshBuildSettings.h"

#include <cmath>

#include <fmt/format.h>

namespace engine {

namespace {
bool Finite(float v) { return std::isfinite(v); }
}  // namespace

std::vector<std::string> NavMeshBuildSettings::Validate() const {
    std::vector<std::string> problems;
    // The value is generic so that whole numbers and floats share one format; a tileSize of 4
    // gives "tileSize: 4 (must be in [8, 1024] cells)".
    auto add = [&](const char* field, auto value, const char* rule) {
        problems.push_back(fmt::format("{}: {} ({})", field, value, rule));
    };
    // Written as a negated comparison so that NaN fails too; Finite then refuses infinity.
    if (!(cellSize > 0.0f) || !Finite(cellSize)) add("cellSize", cellSize, "must be a finite number above 0 m");
    if (!(cellHeight > 0.0f) || !Finite(cellHeight)) add("cellHeight", cellHeight, "must be a finite number above 0 m");
    if (!(agentRadius >= 0.0f) || !Finite(agentRadius)) add("agentRadius", agentRadius, "must be at least 0 m");
    // The cell height rule is tested only for a usable height, so this field is reported at most
    // once. With 0.1 m cells the height must be about 0.3 m or more.
    if (!(agentHeight > 0.0f) || !Finite(agentHeight)) {
        add("agentHeight", agentHeight, "must be above 0 m");
    } else if (cellHeight > 0.0f && agentHeight < 3.0f * cellHeight) {
        add("agentHeight", agentHeight, "must be at least 3 cell heights");
    }
    if (!(agentMaxClimb >= 0.0f) || !Finite(agentMaxClimb)) add("agentMaxClimb", agentMaxClimb, "must be at least 0 m");
    // The two-sided range already refuses NaN and infinity.
    if (!(agentMaxSlope >= 0.0f && agentMaxSlope < 90.0f))
        add("agentMaxSlope", agentMaxSlope, "must be in [0, 90) degrees");
    // Uses the same rounding as the builder's voxel radius: 0.5 m with 0.2 m cells counts as 3.
    // The guards keep a zero cell size out of the division.
    if (cellSize > 0.0f && Finite(cellSize) && agentRadius >= 0.0f && std::ceil(agentRadius / cellSize) >= 255.0f)
        add("agentRadius", agentRadius, "must be under 255 cell sizes");
    if (tileSize < 8 || tileSize > 1024) add("tileSize", tileSize, "must be in [8, 1024] cells");
    if (regionMinSize < 0) add("regionMinSize", regionMinSize, "must be at least 0 cells");
    if (regionMergeSize < 0) add("regionMergeSize", regionMergeSize, "must be at least 0 cells");
    if (!(edgeMaxLength >= 0.0f) || !Finite(edgeMaxLength)) add("edgeMaxLength", edgeMaxLength, "must be at least 0 m");
    if (!(edgeMaxError >= 0.0f) || !Finite(edgeMaxError)) add("edgeMaxError", edgeMaxError, "must be at least 0 cells");
    if (vertsPerPoly < 3 || vertsPerPoly > 6) add("vertsPerPoly", vertsPerPoly, "must be in [3, 6]");
    // Zero turns sampling off; values between 0 and 0.9, negative ones and NaN fail both halves.
    if (!(detailSampleDistance == 0.0f || (detailSampleDistance >= 0.9f && Finite(detailSampleDistance))))
        add("detailSampleDistance", detailSampleDistance, "must be 0 or at least 0.9 m");
    if (!(detailSampleMaxError >= 0.0f) || !Finite(detailSampleMaxError))
        add("detailSampleMaxError", detailSampleMaxError, "must be at least 0 m");
    return problems;
}

}  // namespace engine
