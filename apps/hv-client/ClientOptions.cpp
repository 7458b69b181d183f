/*
 * Checks a parsed set of options against fixed ranges and word lists and gathers a message for
 * every rule broken, so the caller can show them all at once instead of stopping at the first.
 */
#include "apps/hv-client/ClientOptions.h"

#include <fmt/format.h>

namespace hvclient {

std::vector<std::string> ClientOptions::Validate() const {
    std::vector<std::string> problems;
    if (!screenshot.empty() && frames <= 0) problems.emplace_back("--screenshot needs --frames N (N > 0)");
    if (width < 64 || height < 64 || width > 8192 || height > 8192)
        problems.push_back(fmt::format("--size {}x{}: each side from 64 to 8192 pixels", width, height));
    if (players < 1 || players > 16) problems.push_back(fmt::format("--players {}: 1 to 16", players));
    if (mode != "TDM" && mode != "FFA") problems.push_back(fmt::format("--mode {}: TDM or FFA", mode));
    // Written as a negated range so that NaN, which fails both comparisons, is reported as well; 0
    // is refused and 0.1f passes.
    if (!(step > 0.0f && step <= 0.1f)) problems.push_back(fmt::format("--step {}: above 0, at most 0.1 s", step));
    if (team != 1 && team != 2) problems.push_back(fmt::format("--team {}: 1 or 2", team));
    if (linger < 0) problems.push_back(fmt::format("--linger {}: not negative", linger));
    if (!server.empty() && server.find(':') == std::string::npos)
        problems.push_back(fmt::format("--server {}: expected HOST:PORT", server));
    return problems;
}

}  // namespace hvclient
