#pragma once
#include "engine/scene/Behaviour.h"

namespace engine {

/// The ears of the world, usually on the main camera. Distances and panning are measured from the first
/// enabled listener; with none, nothing is heard.
class AudioListener : public Behaviour {
public:
    /// Master volume of the current world, 0..1 (default 1).
    static float volume();
    static void setVolume(float value);
    /// While true, sources that do not ignore the pause hold still and fall silent.
    static bool pause();
    static void setPause(bool paused);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
