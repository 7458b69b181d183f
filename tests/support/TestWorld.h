#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/World.h"

namespace hvtest {

/// Settings of a test world: in-memory stored settings, the repository's assets, a fixed seed.
engine::WorldConfig TestWorldConfig(const std::string& name = "test");
/// The repository's asset folder.
std::string AssetsDir();

/// A world stepped with a fixed dt, current for as long as the TestWorld lives (or until another world is
/// made current; `Use()` switches back).
class TestWorld {
public:
    explicit TestWorld(engine::WorldConfig config = TestWorldConfig());
    ~TestWorld();

    engine::World& world() { return *m_world; }
    engine::World* operator->() { return m_world.get(); }
    /// Makes this world current until the returned scope ends.
    engine::World::Scope Use() { return engine::World::Scope(*m_world); }

    /// Steps `frames` frames of `dt` seconds.
    void Step(int frames = 1, float dt = DefaultDt);
    /// Steps until `seconds` of game time have passed.
    void StepSeconds(double seconds, float dt = DefaultDt);
    /// Steps until `done` is true or `maxSeconds` have passed; true when `done` was met.
    bool StepUntil(const std::function<bool()>& done, double maxSeconds, float dt = DefaultDt);

    static constexpr float DefaultDt = 0.02f;

private:
    std::unique_ptr<engine::World> m_world;
    std::unique_ptr<engine::World::Scope> m_scope;
};

}  // namespace hvtest
