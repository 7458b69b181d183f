#pragma once
#include <memory>
#include <string>

namespace engine {
class AudioClip;
}

namespace game {

/// One named sound of a sound bank.
struct AudioInfo {
    std::string Name;
    std::shared_ptr<engine::AudioClip> Clip;
    float Volume = 1.0f;
    bool SpacialAudio = false;  // played as a 3D sound
    bool Loop = false;
};

}  // namespace game
