// hv-match: the headless runner. Until the match itself lands it runs a small demo world that shows the
// engine at work (objects, routines, delayed calls, a scene load) with a fixed step, and says so.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <CLI/CLI.hpp>

#include "engine/Engine.h"

namespace {

using namespace engine;

class Beacon : public Behaviour {
public:
    int pulses = 0;

protected:
    void Awake() override {
        DefineInvokable("Pulse", [this] {
            ++pulses;
            Debug::LogFormat("{} pulses ({}), t = {:.2f} s", gameObject().name(), pulses, Time::time());
        });
    }
    void Start() override {
        InvokeRepeating("Pulse", 0.5f, 0.5f);
        StartCoroutine(Orbit());
    }

private:
    Routine Orbit() {
        for (int lap = 1; lap <= 3; ++lap) {
            co_await WaitForSeconds(0.6f);
            transform().RotateAround(Vector3::zero(), Vector3::up(), 120.0f);
            const Vector3 p = transform().position();
            Debug::LogFormat("{} moved to ({:.1f}, {:.1f}, {:.1f})", gameObject().name(), p.x, p.y, p.z);
        }
        Debug::Log("orbit done; loading the second scene");
        SceneManager::LoadScene("DemoEnd");
    }
};

class Farewell : public Behaviour {
protected:
    void Start() override {
        Debug::LogFormat("scene '{}' loaded at t = {:.2f} s; quitting", SceneManager::activeSceneName(), Time::time());
        world().RequestQuit();
    }
};

void RegisterDemo(World& world) {
    world.scenes().Register("Demo", [](World&) {
        for (int i = 0; i < 3; ++i) {
            auto& beacon = GameObject::Create("beacon-" + std::to_string(i));
            beacon.transform().setPosition(Quaternion::Euler(0, 120.0f * i, 0) * Vector3(0, 0, 5));
            beacon.AddComponent<Beacon>();
        }
    });
    world.scenes().Register("DemoEnd", [](World&) { GameObject::Create("farewell").AddComponent<Farewell>(); });
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"hv-match: runs a headless world with a fixed step"};
    float dt = 0.02f;
    double maxSeconds = 60.0;
    std::string logLevel = "info";
    app.add_option("--dt", dt, "seconds per frame")->check(CLI::Range(0.001f, 0.5f));
    app.add_option("--max-seconds", maxSeconds, "stop after this much game time")->check(CLI::PositiveNumber);
    app.add_option("--log-level", logLevel, "trace, debug, info, warning, error, off");
    CLI11_PARSE(app, argc, argv);

    std::printf("hv-match: the headless match is not built yet; running the engine demo world instead\n");
    WorldConfig config;
    config.name = "demo";
    config.persistPrefs = false;
    config.logLevel = logLevel;
    World world(config);
    World::Scope scope(world);
    RegisterDemo(world);
    world.scenes().LoadNow("Demo");
    while (!world.quitRequested() && world.time().time < maxSeconds) world.Tick(dt);
    std::printf("hv-match: demo finished after %lld frames, %.2f s of game time\n",
                static_cast<long long>(world.time().frameCount), world.time().time);
    return world.quitRequested() ? EXIT_SUCCESS : EXIT_FAILURE;
}
