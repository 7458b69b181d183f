/*
 * Checks the life of a particle system: when it emits, how long particles live, and what stop,
 * pause, the particle cap and the stop action do to them. Each system is configured while its
 * object is inactive, then activated, and the world is stepped by known amounts of time. Default
 * steps are 0.02 s, so 50 of them make one second, and counts can be worked out exactly.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/render/Render.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

/// A system configured before it first plays (the object is built inactive, as templates do).
ParticleSystem& MakeSystem(const char* name, const std::function<void(ParticleSystem&)>& configure) {
    GameObject& object = GameObject::Create(name);
    object.SetActive(false);
    auto& ps = object.AddComponent<ParticleSystem>();
    configure(ps);
    // Activation is what starts a system set to play on awake, so configure has to be finished by
    // now or the first cycle would use default settings.
    object.SetActive(true);
    return ps;
}

// Turns off the steady rate so that the count comes from the burst alone, fired at time 0 of a
// cycle.
void Burst(ParticleSystem& ps, int count, float lifetime, float duration, bool loop) {
    ps.main().duration = duration;
    ps.main().loop = loop;
    ps.main().startLifetime = lifetime;
    ps.emission().rateOverTime = 0;
    ps.emission().bursts = {{0.0f, count}};
}

}  // namespace

TEST(ParticleSystem, BurstLivesItsLifetimeThenANonLoopingSystemStops) {
    hvtest::TestWorld tw;
    ParticleSystem& ps = MakeSystem("burst", [](ParticleSystem& p) { Burst(p, 20, 1.0f, 1.0f, false); });
    EXPECT_TRUE(ps.isPlaying()) << "plays on awake";
    tw.Step();
    EXPECT_EQ(ps.particleCount(), 20);
    tw.Step(45);  // 0.92 s since Play
    EXPECT_EQ(ps.particleCount(), 20) << "still alive before their lifetime";
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_TRUE(ps.isEmitting()) << "its 1 s cycle has not ended";
    tw.Step(4);  // 1.0 s since Play
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_TRUE(ps.isStopped());
    EXPECT_EQ(ps.totalEmitted(), 20) << "the burst fires once";
}

TEST(ParticleSystem, LoopingSystemKeepsEmittingEveryCycle) {
    hvtest::TestWorld tw;
    ParticleSystem& ps = MakeSystem("loop", [](ParticleSystem& p) {
        Burst(p, 5, 0.3f, 1.0f, true);
        p.emission().rateOverTime = 10;
    });
    tw.Step(125);  // 2.5 s
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_TRUE(ps.isEmitting());
    // Three cycles started (0, 1, 2 s): 15 burst particles, plus 10 per second.
    EXPECT_EQ(ps.totalEmitted(), 15 + 25);
    // The bound allows 0.3 s * 10 = 3 steady particles plus one burst of 5, although the burst
    // from 2 s has already expired at 2.5 s.
    EXPECT_LE(ps.particleCount(), 3 + 5) << "only the last 0.3 s of particles are alive";
    // The time wraps at the end of each 1 s cycle, so 2.5 s reads as 0.5.
    EXPECT_NEAR(ps.time(), 0.5f, 1e-3f);
}

TEST(ParticleSystem, StopKeepsLiveParticlesUnlessCleared) {
    hvtest::TestWorld tw;
    ParticleSystem& ps = MakeSystem("stop", [](ParticleSystem& p) {
        // A burst of zero is used just for its timing settings; the rate below makes the
        // particles. The 5 s cycle is longer than the steps before Stop.
        Burst(p, 0, 1.0f, 5.0f, true);
        p.emission().rateOverTime = 50;
    });
    tw.Step(25);  // 0.5 s
    // At 50 per second for 0.5 s about 25 are alive, the oldest about half way through its 1 s
    // life.
    const int alive = ps.particleCount();
    ASSERT_GT(alive, 20);
    ps.Stop();
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_FALSE(ps.isEmitting());
    EXPECT_TRUE(ps.IsAlive()) << "stopped but its particles live on";
    tw.Step();
    EXPECT_EQ(ps.particleCount(), alive) << "no new particles, none old enough to die";
    tw.StepSeconds(1.0);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_TRUE(ps.isStopped());

    ps.Play();
    tw.StepSeconds(0.2);
    ASSERT_GT(ps.particleCount(), 0);
    // Clearing takes effect at once, with no step in between.
    ps.Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST(ParticleSystem, PauseFreezesAndEmitWorksWhenStopped) {
    hvtest::TestWorld tw;
    ParticleSystem& ps = MakeSystem("pause", [](ParticleSystem& p) {
        p.main().playOnAwake = false;
        p.main().startLifetime = 0.5f;
        p.main().startSpeed = 2.0f;
    });
    EXPECT_FALSE(ps.isPlaying());
    ps.Emit(7);
    EXPECT_EQ(ps.particleCount(), 7) << "Emit works on a stopped system";
    tw.Step(10);  // 0.2 s
    // Emitted particles age even though the system never played: 0.5 - 0.2 = 0.3 s left.
    const float remaining = ps.particles().front().remainingLifetime;
    EXPECT_NEAR(remaining, 0.3f, 1e-3f);
    EXPECT_NEAR(ps.particles().front().velocity.magnitude(), 2.0f, 1e-4f);
    ps.Play();
    ps.Pause();
    EXPECT_TRUE(ps.isPaused());
    EXPECT_FALSE(ps.isPlaying());
    tw.StepSeconds(1.0);
    // Exact equality is meant here, since a paused system must not subtract even a small step.
    EXPECT_EQ(ps.particles().front().remainingLifetime, remaining) << "paused: nothing ages";
    ps.Play();  // resumes
    EXPECT_TRUE(ps.isPlaying());
}

TEST(ParticleSystem, MaxParticlesCapsTheLiveCount) {
    hvtest::TestWorld tw;
    ParticleSystem& ps = MakeSystem("cap", [](ParticleSystem& p) {
        p.main().maxParticles = 12;
        p.main().playOnAwake = false;
    });
    // The cap also holds for direct emission: of 30 requested, 12 are made and the other 18
    // dropped.
    ps.Emit(30);
    EXPECT_EQ(ps.particleCount(), 12);
}

TEST(ParticleSystem, StopActionDestroysTheObjectWhenFinished) {
    hvtest::TestWorld tw;
    ParticleSystem& ps = MakeSystem("fx", [](ParticleSystem& p) {
        // The burst comes at time 0 and lives 0.2 s, longer than the 0.1 s cycle. So the object
        // must outlast the cycle at 0.1 s and be gone by 0.3 s.
        Burst(p, 3, 0.2f, 0.1f, false);
        p.main().stopAction = ParticleSystemStopAction::Destroy;
    });
    // The Ref turns false once the object is destroyed. The plain reference `ps` must not be used
    // after that point.
    Ref<GameObject> object(ps.gameObject());
    tw.StepSeconds(0.1);
    EXPECT_TRUE(object);
    tw.StepSeconds(0.2);
    EXPECT_FALSE(object) << "destroyed once the last particle died";
}

TEST(ParticleSystem, SimulationSpaceDecidesWhetherParticlesFollowTheEmitter) {
    hvtest::TestWorld tw;
    for (auto space : {ParticleSystemSimulationSpace::World, ParticleSystemSimulationSpace::Local}) {
        ParticleSystem& ps = MakeSystem(ToString(space), [space](ParticleSystem& p) {
            p.main().playOnAwake = false;
            // With no speed and a point shape, the emitter's position is the one thing that can
            // place the particle.
            p.main().startSpeed = 0.0f;
            p.main().simulationSpace = space;
            p.shape().shapeType = ParticleSystemShapeType::Point;
        });
        ps.transform().setPosition({1, 0, 0});
        ps.Emit(1);
        ps.transform().setPosition({5, 0, 0});
        // Emitted at x = 1, then the emitter moves to x = 5: a world-space particle stays at 1, a
        // local one is carried to 5.
        const Vector3 expected = space == ParticleSystemSimulationSpace::World ? Vector3(1, 0, 0) : Vector3(5, 0, 0);
        EXPECT_EQ(ps.WorldPosition(ps.particles().front()), expected) << ToString(space);
    }
}
