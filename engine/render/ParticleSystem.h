#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Random.h"
#include "engine/math/Vector3.h"
#include "engine/render/Material.h"
#include "engine/scene/Behaviour.h"

namespace engine {

/// A value picked per particle uniformly between min and max (equal for a constant).
struct MinMaxRange {
    float min = 0.0f;
    float max = 0.0f;
    constexpr MinMaxRange() = default;
    constexpr MinMaxRange(float constant) : min(constant), max(constant) {}
    constexpr MinMaxRange(float min_, float max_) : min(min_), max(max_) {}
    float Pick(RandomGenerator& random) const { return min == max ? min : random.Range(min, max); }
};

enum class ParticleSystemSimulationSpace { Local, World };
const char* ToString(ParticleSystemSimulationSpace space);
/// What happens to the object when a system stops by itself (a non-looping system whose particles died).
enum class ParticleSystemStopAction { None, Disable, Destroy };
const char* ToString(ParticleSystemStopAction action);
enum class ParticleSystemStopBehavior { StopEmitting, StopEmittingAndClear };
enum class ParticleSystemShapeType { Point, Sphere, Hemisphere, Cone, Box };
const char* ToString(ParticleSystemShapeType type);

/// One simulated particle. Position and velocity are in the simulation space (world or the system's local).
struct Particle {
    Vector3 position;
    Vector3 velocity;
    float startLifetime = 1.0f;
    float remainingLifetime = 1.0f;
    float startSize = 1.0f;
    Color startColor = Color::white();
    /// 0 at birth, 1 at death.
    float normalizedAge() const { return startLifetime > 0.0f ? 1.0f - remainingLifetime / startLifetime : 1.0f; }
};

/// Emits and simulates particles. Simulated at the Render phase (before drawing) with scaled time times
/// simulationSpeed. A system is playing from Play() until Stop(), or for a non-looping one until its
/// duration passed and its last particle died; then the stop action runs.
class ParticleSystem : public Behaviour {
public:
    struct MainModule {
        float duration = 5.0f;  // seconds of one emission cycle
        bool loop = true;
        MinMaxRange startLifetime{5.0f};  // seconds
        MinMaxRange startSpeed{5.0f};     // metres per second along the shape's direction
        MinMaxRange startSize{1.0f};      // metres
        Color startColor = Color::white();
        float gravityModifier = 0.0f;  // times the world gravity (0, -9.81, 0)
        float simulationSpeed = 1.0f;
        ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
        bool playOnAwake = true;
        int maxParticles = 1000;
        ParticleSystemStopAction stopAction = ParticleSystemStopAction::None;
    };
    struct Burst {
        float time = 0.0f;  // seconds into the cycle
        int count = 0;
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10.0f;  // particles per second
        std::vector<Burst> bursts;
    };
    struct ShapeModule {
        bool enabled = true;
        ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
        float radius = 1.0f;  // metres (sphere, hemisphere, cone base)
        float angle = 25.0f;  // cone half-angle in degrees
        Vector3 boxSize{1.0f, 1.0f, 1.0f};
    };

    MainModule& main() { return m_main; }
    const MainModule& main() const { return m_main; }
    EmissionModule& emission() { return m_emission; }
    const EmissionModule& emission() const { return m_emission; }
    ShapeModule& shape() { return m_shape; }
    const ShapeModule& shape() const { return m_shape; }

    /// Starts (or resumes when paused). withChildren also plays child systems.
    void Play(bool withChildren = true);
    /// Stops emitting; with StopEmittingAndClear also removes the live particles.
    void Stop(bool withChildren = true, ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Pause(bool withChildren = true);
    /// Removes every live particle.
    void Clear(bool withChildren = true);
    /// Emits count particles now, whether or not the system is playing.
    void Emit(int count);
    /// Advances the simulation by seconds (the render system calls this each frame).
    void Simulate(float seconds);

    bool isPlaying() const { return m_playing && !m_paused; }
    bool isPaused() const { return m_paused; }
    bool isStopped() const { return !m_playing && !m_paused && m_particles.empty(); }
    bool isEmitting() const { return m_playing && !m_paused && m_emitting; }
    /// True while playing or while particles are alive.
    bool IsAlive() const { return m_playing || !m_particles.empty(); }
    int particleCount() const { return static_cast<int>(m_particles.size()); }
    const std::vector<Particle>& particles() const { return m_particles; }
    /// Seconds into the current cycle.
    float time() const { return m_time; }
    /// Particles emitted since the component was created.
    int64_t totalEmitted() const { return m_totalEmitted; }
    /// Reseeds the system's own random numbers (so effects never disturb the world's sequence).
    void setRandomSeed(uint64_t seed) { m_random.Seed(seed); }

    std::shared_ptr<Material> material() const { return m_material; }
    void setMaterial(std::shared_ptr<Material> material) { m_material = std::move(material); }
    /// A particle's position in world space.
    Vector3 WorldPosition(const Particle& particle) const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    /// Emits one particle that already lived preAge seconds of the current step.
    void EmitOne(float preAge);
    void RunStopAction();
    template <class F>
    void ForSelfAndChildren(bool withChildren, F&& f);

    MainModule m_main;
    EmissionModule m_emission;
    ShapeModule m_shape;
    std::shared_ptr<Material> m_material;
    std::vector<Particle> m_particles;
    RandomGenerator m_random;
    float m_time = 0.0f;
    double m_emitAccumulator = 0.0;  // particles owed by the rate, carried between steps
    int64_t m_totalEmitted = 0;
    bool m_playing = false;
    bool m_paused = false;
    bool m_emitting = false;
    bool m_seeded = false;
    bool m_stopPending = false;  // the stop action waits for the last particle
};

}  // namespace engine
