/*
 * Checks physics settings field by field and collects one message per value out of range, so a
 * single call reports all the problems together instead of stopping at the first.
 */
#include "engine/physics/PhysicsConfig.h"

#include <fmt/format.h>

namespace engine {

std::vector<std::string> PhysicsConfig::Validate() const {
    std::vector<std::string> problems;
    if (!gravity.isFinite()) problems.push_back(fmt::format("gravity: {} (must be finite)", gravity.ToString()));
    if (solverIterations < 1 || solverIterations > 255)
        problems.push_back(fmt::format("solverIterations: {} (must be in 1..255)", solverIterations));
    // The comparison is negated so that NaN fails as well: NaN >= 0 is false, so the message is
    // added, while a plain "< 0" test would let NaN through.
    if (!(sleepLinearVelocity >= 0.0f))
        problems.push_back(fmt::format("sleepLinearVelocity: {} (must be >= 0 m/s)", sleepLinearVelocity));
    if (!(sleepAngularVelocity >= 0.0f))
        problems.push_back(fmt::format("sleepAngularVelocity: {} (must be >= 0 rad/s)", sleepAngularVelocity));
    if (!(defaultMaxAngularVelocity > 0.0f))
        problems.push_back(fmt::format("defaultMaxAngularVelocity: {} (must be > 0 rad/s)", defaultMaxAngularVelocity));
    if (!(contactReportDistance >= 0.0f) || contactReportDistance > 1.0f)
        problems.push_back(fmt::format("contactReportDistance: {} (must be in [0, 1] m)", contactReportDistance));
    // Infinity is refused because this length is what replaces an infinite one.
    if (!(maxQueryDistance > 0.0f) || !std::isfinite(maxQueryDistance))
        problems.push_back(fmt::format("maxQueryDistance: {} (must be finite and > 0 m)", maxQueryDistance));
    return problems;
}

}  // namespace engine
