#pragma once
#include <string>

#include "engine/routines/Routine.h"
#include "engine/scene/Behaviour.h"

namespace game {

/// The thrown object that calls an air drop: `delay` seconds after the throw it raises the hub's air-kit
/// event where it lies, and vanishes. It lives on the thrower's client only.
class hv_DropCaller : public engine::Behaviour {
public:
    std::string DestroyEffect;  // template made where it vanishes; none when empty
    int KitID = 0;

    void SetUp(int kitToCall, float delay);

private:
    engine::Routine Call(float delay);
};

}  // namespace game
