#pragma once
#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"

namespace hvtest {

/// Writes "<tag>.<Hook>" for every lifecycle hook into a shared journal.
class Recorder : public engine::Behaviour {
public:
    std::vector<std::string>* journal = nullptr;
    std::string label;
    bool takeUpdates = true;
    int updates = 0;
    int fixedUpdates = 0;
    int lateUpdates = 0;
    std::string valueSeenAtStart;
    std::string value;  // set by the creator after Instantiate

    void Note(const std::string& hook) {
        if (journal) journal->push_back(label + "." + hook);
    }

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override {
        valueSeenAtStart = value;
        Note("Start");
    }
    void Update() override {
        ++updates;
        Note("Update");
    }
    void FixedUpdate() override { ++fixedUpdates; }
    void LateUpdate() override { ++lateUpdates; }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

/// Takes no per-frame calls (the base hooks).
class Quiet : public engine::Behaviour {};

}  // namespace hvtest
