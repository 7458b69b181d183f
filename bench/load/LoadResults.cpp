/*
 * Folds one client thread's results at a time into the run's totals: counts and sums add up,
 * histograms merge, and two figures keep the slowest thread's value.
 */
#include "bench/load/LoadResults.h"

#include <algorithm>

namespace hvload {

void LoadResults::MergeThread(const LoadResults& thread) {
    statesSent += thread.statesSent;
    statesRefused += thread.statesRefused;
    expectedDeliveries += thread.expectedDeliveries;
    delivered += thread.delivered;
    malformedStates += thread.malformedStates;
    stateLatency.Merge(thread.stateLatency);
    probesSent += thread.probesSent;
    probesAnswered += thread.probesAnswered;
    probeRoundTrip.Merge(thread.probeRoundTrip);
    clientPingSum += thread.clientPingSum;
    clientsPinged += thread.clientsPinged;
    setupSeconds = std::max(setupSeconds, thread.setupSeconds);
    // The first merge copies, since a minimum against the initial 0 would stay 0; 900 and then 700
    // passes give 700.
    servicePasses = threadsMerged == 0 ? thread.servicePasses : std::min(servicePasses, thread.servicePasses);
    ++threadsMerged;
    problems.insert(problems.end(), thread.problems.begin(), thread.problems.end());
}

}  // namespace hvload
