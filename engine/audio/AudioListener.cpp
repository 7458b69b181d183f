/*
 * Registers each enabled listener with the AudioSystem of its own world and removes it on disable,
 * while the static volume and pause calls forward to the system of the current world, which holds
 * those values.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"

namespace engine {

float AudioListener::volume() { return World::current().System<AudioSystem>().volume(); }
void AudioListener::setVolume(float value) { World::current().System<AudioSystem>().setVolume(value); }
bool AudioListener::pause() { return World::current().System<AudioSystem>().paused(); }
void AudioListener::setPause(bool paused) { World::current().System<AudioSystem>().setPaused(paused); }

void AudioListener::OnEnable() { world().System<AudioSystem>().Add(*this); }
void AudioListener::OnDisable() { world().System<AudioSystem>().Remove(*this); }

}  // namespace engine
