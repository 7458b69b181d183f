/*
 * Builds a world from fixed settings, keeps it current through a held scope and advances it tick
 * by tick. The stepping loops measure progress on the world's own clock.
 */
#include "tests/support/TestWorld.h"

#include <cstdlib>

namespace hvtest {

std::string AssetsDir() {
    if (const char* env = std::getenv("HV_ASSETS")) return env;
    return std::string(HV_SOURCE_DIR) + "/assets";
}

engine::WorldConfig TestWorldConfig(const std::string& name) {
    engine::WorldConfig config;
    config.name = name;
    config.persistPrefs = false;
    config.assetsDir = AssetsDir();
    config.seed = 12345;
    config.logLevel = "warning";
    return config;
}

TestWorld::TestWorld(engine::WorldConfig config)
        : m_world(std::make_unique<engine::World>(std::move(config))),
          m_scope(std::make_unique<engine::World::Scope>(*m_world)) {}

TestWorld::~TestWorld() {
    {
        // Another world may have become current since construction, so Shutdown gets a scope of
        // its own.
        engine::World::Scope scope(*m_world);
        m_world->Shutdown();
    }
    m_scope.reset();
    m_world.reset();
}

void TestWorld::Step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) m_world->Tick(dt);
}

void TestWorld::StepSeconds(double seconds, float dt) {
    // The tolerance saves an extra tick when rounding leaves the clock a hair short of the end.
    const double end = m_world->time().time + seconds - 1e-9;
    while (m_world->time().time < end) m_world->Tick(dt);
}

bool TestWorld::StepUntil(const std::function<bool()>& done, double maxSeconds, float dt) {
    const double end = m_world->time().time + maxSeconds;
    // Checked before the first tick and again after the last.
    while (!done()) {
        if (m_world->time().time >= end) return false;
        m_world->Tick(dt);
    }
    return true;
}

}  // namespace hvtest
