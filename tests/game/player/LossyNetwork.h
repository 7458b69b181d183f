#pragma once
// The bad network the player tests also run on: 20 % loss, 150 ms jitter on 30 ms latency.
#include <cstdint>

#include "realtime/transport/LoopbackNetwork.h"

namespace playertest {

inline realtime::LoopbackConditions Lossy(uint64_t seed) {
    realtime::LoopbackConditions bad;
    bad.seed = seed;
    bad.latencySeconds = 0.03;
    bad.jitterSeconds = 0.15;
    bad.lossProbability = 0.2;
    return bad;
}

/// One network a test runs on, by name.
struct NetCase {
    const char* name;
    realtime::LoopbackConditions conditions;
};

}  // namespace playertest
