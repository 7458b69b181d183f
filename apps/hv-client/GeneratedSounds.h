#pragma once
// Generated sounds where the game has no clip. Every few frames the game objects that play sounds get a made one
// in every clip they lack (shots by weapon family, reloading, the dry trigger, hits, footsteps, jumps and
// landings, pick-ups and drops), so they play it through their own sources, mixed with distance like any clip.
// Explosions, which carry no sound of their own, are heard where they appear; the interface's clicks play without
// position.
#include <cstdint>
#include <vector>

#include "client/SoundSynth.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioSource;
class GameObject;
}  // namespace engine
namespace game {
class hv_ExplosionDamage;
}

namespace hvclient {

class GeneratedSounds {
public:
    /// In the world's scope, once a frame.
    void Frame();
    /// The interface's click (a button or toggle pressed).
    void PlayClick();
    client::SoundBank& bank() { return m_bank; }

private:
    void FillGuns(engine::GameObject& object);
    void FillPlayers(engine::GameObject& object);
    void FillPickUps(engine::GameObject& object);
    void Hear(game::hv_ExplosionDamage& explosion);

    static constexpr int FillEvery = 15;  // frames between two looks for objects lacking clips

    client::SoundBank m_bank;
    int64_t m_frames = 0;
    std::vector<engine::Ref<game::hv_ExplosionDamage>> m_heard;
    engine::Ref<engine::AudioSource> m_interface;  // the 2D source of the clicks
};

}  // namespace hvclient
