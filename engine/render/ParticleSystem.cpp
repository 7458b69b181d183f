/*
 * Simulates particles on the CPU: Play, Pause and Stop only change flags and timers, and Simulate
 * does the work. Each step ages the living particles, removes the expired ones, then walks the
 * emission cycle and creates new ones through EmitOne. A step can span several cycles or births,
 * so newborns are advanced by the time since their birth. The stop action waits in m_stopPending
 * until playback has ended and no particles remain.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {
constexpr Vector3 Gravity{0.0f, -9.81f, 0.0f};
// Particles whose remaining life is below this are gone (absorbs float drift of many small steps).
constexpr float LifeEpsilon = 1e-4f;
}  // namespace

const char* ToString(ParticleSystemSimulationSpace space) {
    return space == ParticleSystemSimulationSpace::World ? "World" : "Local";
}

const char* ToString(ParticleSystemStopAction action) {
    switch (action) {
    case ParticleSystemStopAction::None: return "None";
    case ParticleSystemStopAction::Disable: return "Disable";
    case ParticleSystemStopAction::Destroy: return "Destroy";
    }
    return "Unknown";
}

const char* ToString(ParticleSystemShapeType type) {
    switch (type) {
    case ParticleSystemShapeType::Point: return "Point";
    case ParticleSystemShapeType::Sphere: return "Sphere";
    case ParticleSystemShapeType::Hemisphere: return "Hemisphere";
    case ParticleSystemShapeType::Cone: return "Cone";
    case ParticleSystemShapeType::Box: return "Box";
    }
    return "Unknown";
}

template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& f) {
    if (!withChildren) {
        f(*this);
        return;
    }
    // The flag passed is true whatever the caller asked for; withChildren only decides whether
    // this branch is reached.
    for (ParticleSystem* system : GetComponentsInChildren<ParticleSystem>(true)) f(*system);
}

void ParticleSystem::Awake() {
    // Mixing in the instance id gives systems different random sequences. A system already marked
    // as seeded keeps its generator state.
    if (!m_seeded) m_random.Seed(RandomGenerator::DefaultSeed ^ (uint64_t(GetInstanceID()) * 0x9E3779B97F4A7C15ull));
    m_seeded = true;
}

void ParticleSystem::OnEnable() {
    world().System<RenderSystem>().Add(*this);
    if (m_main.playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
    world().System<RenderSystem>().Remove(*this);
    m_playing = m_paused = m_emitting = false;
    // Dropping the pending stop keeps the stop action from running after the system is enabled
    // again.
    m_stopPending = false;
    m_particles.clear();
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
        // Resuming clears only the pause flag, so cycle time and leftover emission carry on where
        // they were.
        if (s.m_paused) {
            s.m_paused = false;
            return;
        }
        if (s.m_playing) return;
        s.m_playing = true;
        s.m_emitting = true;
        // Restarting while old particles still fade cancels the stop action left over from the
        // previous Stop.
        s.m_stopPending = false;
        s.m_time = 0.0f;
        s.m_emitAccumulator = 0.0;
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForSelfAndChildren(withChildren, [behavior](ParticleSystem& s) {
        // Read before the next line clears m_paused. Stopping a system that was already idle must
        // not trigger a stop action.
        const bool wasAlive = s.IsAlive() || s.m_paused;
        s.m_playing = s.m_paused = s.m_emitting = false;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) s.m_particles.clear();
        // The action itself runs from a later Simulate, once the remaining particles have died.
        if (wasAlive) s.m_stopPending = true;
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) {
        if (s.IsAlive()) s.m_paused = true;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& s) { s.m_particles.clear(); });
}

void ParticleSystem::Emit(int count) {
    // Does not look at the playing flags, so it also works on a stopped system; maxParticles still
    // applies.
    for (int i = 0; i < count; ++i) EmitOne(0.0f);
}

Vector3 ParticleSystem::WorldPosition(const Particle& particle) const {
    if (m_main.simulationSpace == ParticleSystemSimulationSpace::World) return particle.position;
    return transform().TransformPoint(particle.position);
}

void ParticleSystem::EmitOne(float preAge) {
    // At the limit new particles are discarded, not queued, since Simulate has already taken them
    // off its accumulator.
    if (static_cast<int>(m_particles.size()) >= std::max(m_main.maxParticles, 0)) return;
    // Counted before the lifetime check below, so particles that die within their first step are
    // included.
    ++m_totalEmitted;
    Vector3 position = Vector3::zero();
    Vector3 direction = Vector3::forward();
    if (m_shape.enabled) {
        switch (m_shape.shapeType) {
        case ParticleSystemShapeType::Point: break;
        case ParticleSystemShapeType::Sphere:
        case ParticleSystemShapeType::Hemisphere: {
            direction = m_random.onUnitSphere();
            // Mirroring the lower half folds the full sphere onto the +z side without drawing
            // again.
            if (m_shape.shapeType == ParticleSystemShapeType::Hemisphere && direction.z < 0.0f)
                direction.z = -direction.z;
            // The cube root spreads particles evenly through the volume. Half the radius holds one
            // eighth of it, and a random value of 0.125 maps to exactly half the radius.
            position = direction * (m_shape.radius * std::cbrt(m_random.value()));
            break;
        }
        case ParticleSystemShapeType::Cone: {
            const Vector2 disc = m_random.insideUnitCircle();
            // The tilt grows with distance from the axis. At 30 degrees a rim point gets (0.5, 0,
            // 0.866) and the centre goes straight along +z. The disc is used unscaled for this, so
            // a radius of 0 still produces a spread.
            const float spread = std::sin(m_shape.angle * Mathf::Deg2Rad);
            position = Vector3{disc.x, disc.y, 0.0f} * m_shape.radius;
            direction =
                    Vector3{disc.x * spread, disc.y * spread, std::cos(m_shape.angle * Mathf::Deg2Rad)}.normalized();
            break;
        }
        case ParticleSystemShapeType::Box:
            position = Vector3{m_random.Range(-0.5f, 0.5f) * m_shape.boxSize.x,
                               m_random.Range(-0.5f, 0.5f) * m_shape.boxSize.y,
                               m_random.Range(-0.5f, 0.5f) * m_shape.boxSize.z};
            break;
        }
    }
    Particle p;
    p.startLifetime = std::max(m_main.startLifetime.Pick(m_random), 0.0f);
    p.remainingLifetime = p.startLifetime - preAge;
    p.startSize = m_main.startSize.Pick(m_random);
    p.startColor = m_main.startColor;
    const float speed = m_main.startSpeed.Pick(m_random);
    // World-space particles take the transform once, at birth, and are not dragged along when the
    // object moves later. Local ones stay relative and are converted in WorldPosition. Velocity
    // uses the rotation alone, so scale does not change speed.
    if (m_main.simulationSpace == ParticleSystemSimulationSpace::World) {
        const Transform& t = transform();
        p.position = t.TransformPoint(position);
        p.velocity = t.rotation() * direction * speed;
    } else {
        p.position = position;
        p.velocity = direction * speed;
    }
    if (p.remainingLifetime <= LifeEpsilon) return;  // lived and died within this step
    // Catches up on the time since birth in one go, velocity before position, in the same order as
    // Simulate.
    p.velocity += Gravity * (m_main.gravityModifier * preAge);
    p.position += p.velocity * preAge;
    m_particles.push_back(p);
}

void ParticleSystem::Simulate(float seconds) {
    if (m_paused) return;
    const float dt = seconds * m_main.simulationSpeed;
    if (dt <= 0.0f) return;

    // Age the living first, then emit (newborns are aged by the part of the step after their birth).
    const Vector3 gravityStep = Gravity * (m_main.gravityModifier * dt);
    // Runs whether or not the system is playing, so particles left after Stop finish their lives.
    for (Particle& p : m_particles) {
        p.remainingLifetime -= dt;
        p.velocity += gravityStep;
        p.position += p.velocity * dt;
    }
    m_particles.erase(std::remove_if(m_particles.begin(), m_particles.end(),
                                     [](const Particle& p) { return p.remainingLifetime <= LifeEpsilon; }),
                      m_particles.end());

    if (m_playing && m_emitting) {
        // Walk the step through the emission cycle (wrapping when looping); something born at cycle time t
        // has already lived for the rest of the step.
        const float duration = std::max(m_main.duration, 0.05f);
        float from = m_time;
        float consumed = 0.0f;
        while (m_emitting && dt - consumed > 1e-7f) {
            const float to = std::min(from + (dt - consumed), duration);
            // With dt = 0.1 and a looping cycle of 5 entered at 4.95, the first slice uses 0.05
            // and wraps. A burst at time 0 then has preAge 0.1 - 0.05 = 0.05.
            const auto preAge = [&](float cycleTime) { return dt - (consumed + (cycleTime - from)); };
            if (m_emission.enabled) {
                for (const Burst& burst : m_emission.bursts)
                    if (burst.time >= from && burst.time < to)
                        for (int i = 0; i < burst.count; ++i) EmitOne(preAge(burst.time));
                // A double with a little slack, so 10 per second over 50 steps of 0.02 s gives exactly 10.
                m_emitAccumulator += static_cast<double>(std::max(m_emission.rateOverTime, 0.0f)) * (to - from);
                const int count = static_cast<int>(m_emitAccumulator + 1e-4);
                // The fraction carries over. At 15 per second, a slice of 0.1 s adds 1.5: one
                // particle now and 0.5 kept, then two in the next slice.
                m_emitAccumulator -= count;
                // Births sit in the middle of equal parts: two in a slice from 0 to 0.1 are born
                // at 0.025 and 0.075. This avoids clumps at step boundaries.
                for (int i = 0; i < count; ++i)
                    EmitOne(preAge(from + (to - from) * (static_cast<float>(i) + 0.5f) / static_cast<float>(count)));
            }
            consumed += to - from;
            // The tolerance treats an end that float rounding left just short of the duration as
            // the end of the cycle.
            if (to >= duration - 1e-5f) {
                if (m_main.loop) {
                    from = 0.0f;
                } else {
                    m_emitting = false;
                    // A cycle that runs out by itself leads to the stop action just as Stop does.
                    m_stopPending = true;
                    from = duration;
                }
            } else {
                from = to;
            }
        }
        m_time = from;
    }

    // A system that has finished emitting counts as playing until its last particle is gone.
    if (m_playing && !m_emitting && m_particles.empty()) m_playing = false;
    if (m_stopPending && !m_playing && m_particles.empty()) {
        // Cleared before the action runs, so each stop triggers it once.
        m_stopPending = false;
        RunStopAction();
    }
}

void ParticleSystem::RunStopAction() {
    switch (m_main.stopAction) {
    case ParticleSystemStopAction::None: break;
    case ParticleSystemStopAction::Disable: gameObject().SetActive(false); break;
    case ParticleSystemStopAction::Destroy:
        // Skips the request when destruction of the object is already under way.
        if (!gameObject().isDestroying()) Destroy(gameObject());
        break;
    }
}

}  // namespace engine
