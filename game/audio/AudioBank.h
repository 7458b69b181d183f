#pragma once
#include <vector>

#include "game/audio/AudioInfo.h"

namespace game {

/// A named sound bank (a data asset).
struct hv_AudioBank {
    std::vector<AudioInfo> AudioBank;
};

}  // namespace game
