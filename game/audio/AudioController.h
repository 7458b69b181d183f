#pragma once
#include <memory>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace game {

struct AudioInfo;
struct hv_AudioBank;

/// The scene's music player and the holder of its sound bank. The music fades up slowly when it starts and
/// down when it stops; its volume follows the player's background-volume setting, up and down.
class hv_AudioController : public engine::Behaviour {
public:
    static constexpr float FadeUpPerSecond = 0.01f;
    static constexpr float FadeDownPerSecond = 0.5f;
    /// The music's volume until the player sets one.
    static constexpr float DefaultBackgroundVolume = 0.3f;

    /// The scene's controller; null when there is none.
    static hv_AudioController* Instance();

    std::shared_ptr<hv_AudioBank> AudioBank;
    std::shared_ptr<engine::AudioClip> BackgroundClip;
    float MaxBackgroundVolume = DefaultBackgroundVolume;  // volume the music fades up to
    engine::Ref<engine::AudioSource> backgroundSource;

    /// Starts the music from silence and fades it up; nothing without a clip.
    void PlayBackground();
    /// Fades the music down (it keeps playing silently); nothing before it has played.
    void StopBackground();
    /// The player's background volume: the music's new target, applied at once while it plays (not while it is
    /// fading out after a stop).
    void setBackgroundVolume(float volume);
    /// Stopped (fading out or silent) since the last StopBackground.
    bool isStopped() const { return m_stopped; }
    /// The first bank record named `name`; null without a bank or such a record.
    const AudioInfo* GetAudioInfo(std::string_view name) const;
    /// The bank record at `indexID`; null outside the bank.
    const AudioInfo* GetAudioInfo(int indexID) const;

protected:
    void OnEnable() override;

private:
    engine::Routine FadeUp();
    engine::Routine FadeDown();
    void StopFade();

    engine::RoutineHandle m_fade;
    bool m_stopped = false;
};

}  // namespace game
