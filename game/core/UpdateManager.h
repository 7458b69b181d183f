#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "game/core/ManagedBehaviour.h"

namespace game {

/// The scene's single dispatcher of managed hooks: takes the engine's per-frame, physics-step and late calls
/// once and fans them out to the enrolled hv_ManagedBehaviour components, each list in enrolment order, with
/// a slow tick at most every SlowUpdateTime seconds run before the regular hooks. Place exactly one in every
/// scene that holds managed components.
class hv_UpdateManager : public engine::Behaviour {
public:
    using ManagedArray = std::vector<engine::Ref<hv_ManagedBehaviour>>;

    float SlowUpdateTime = 0.5f;          // s, minimum interval between two slow ticks
    int regularUpdateArrayCount = 0;
    int fixedUpdateArrayCount = 0;
    int lateUpdateArrayCount = 0;
    int slowUpdateArrayCount = 0;
    ManagedArray regularArray;            // classes overriding OnUpdate
    ManagedArray fixedArray;              // OnFixedUpdate
    ManagedArray lateArray;               // OnLateUpdate
    ManagedArray slowArray;               // OnSlowUpdate
    bool Initializate = false;            // set at the end of the dispatcher's first frame
    double lastSlowCall = 0.0;            // s of game clock of the last slow tick
    int size = 0;                         // scratch length while growing an array

    /// The scene's dispatcher: the cached one, else the first found in the loaded scenes (also before its
    /// creation hook ran), else null.
    static hv_UpdateManager* instance();

    /// Enrols with the scene's dispatcher, when there is one.
    static void AddItem(hv_ManagedBehaviour& behaviour);
    /// Withdraws from every list of the scene's dispatcher, when there is one.
    static void RemoveSpecificItem(hv_ManagedBehaviour& behaviour);
    /// Withdraws, then destroys the behaviour's object.
    static void RemoveSpecificItemAndDestroyIt(hv_ManagedBehaviour& behaviour);

    /// Appends to the list of every managed hook the behaviour's class overrides.
    void AddItemToArray(hv_ManagedBehaviour& behaviour);
    /// Removes from every list that holds it.
    void RemoveSpecificItemFromArray(hv_ManagedBehaviour& behaviour);

    /// A new array one longer with `item` appended.
    static ManagedArray ExtendAndAddItemToArray(const ManagedArray& source, hv_ManagedBehaviour& item);
    /// A new array without the first occurrence of `item`, the others in order.
    static ManagedArray ShrinkAndRemoveItemToArray(const ManagedArray& source, const hv_ManagedBehaviour& item);
    static bool CheckIfArrayContainsItem(const ManagedArray& array, const hv_ManagedBehaviour& item);

protected:
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void SlowUpdate();
};

} // namespace game
