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
///
/// Hooks may enrol and withdraw components while a pass runs. A withdrawn entry leaves a hole (a null entry,
/// counted) that is closed after the pass, so the others keep their places and none is skipped. An entry
/// enrolled during the pass is appended and reached in the same pass when it has started; one created during
/// the pass is first called in the next frame, after its Start, as with the engine's own lists. A component is
/// called at most once per pass, also when it is withdrawn and enrolled again within it.
class hv_UpdateManager : public engine::Behaviour {
public:
    using ManagedArray = std::vector<engine::Ref<hv_ManagedBehaviour>>;

    float SlowUpdateTime = 0.5f;      // s, minimum interval between two slow ticks
    int regularUpdateArrayCount = 0;  // length of each list (holes left during a pass included)
    int fixedUpdateArrayCount = 0;
    int lateUpdateArrayCount = 0;
    int slowUpdateArrayCount = 0;
    ManagedArray regularArray;  // classes overriding OnUpdate
    ManagedArray fixedArray;    // OnFixedUpdate
    ManagedArray lateArray;     // OnLateUpdate
    ManagedArray slowArray;     // OnSlowUpdate
    bool Initializate = false;  // set at the end of the dispatcher's first frame
    double lastSlowCall = 0.0;  // s of game clock of the last slow tick
    int size = 0;               // scratch length while growing an array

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
    /// Calls `call` for every live entry of `array` not yet called in this pass, then closes the holes once
    /// the outermost pass ends.
    template <class Call>
    void Dispatch(ManagedArray& array, ManagedHookSlot slot, Call call);
    /// The two array changes, written into `out` (its buffer is reused when large enough).
    static void CopyWithItem(const ManagedArray& source, hv_ManagedBehaviour& item, ManagedArray& out);
    static void CopyWithoutItem(const ManagedArray& source, const hv_ManagedBehaviour& item, ManagedArray& out);
    /// Withdraws the first occurrence of `behaviour`: shrinks the array, or leaves a hole while a pass runs.
    void Withdraw(ManagedArray& array, int& count, const hv_ManagedBehaviour& behaviour);
    /// Drops the holes and the entries whose component is gone.
    void CloseHoles();

    ManagedArray m_spare;  // the buffer of the array last replaced, reused by the next change
    int m_passDepth = 0;   // passes running (a hook may start another)
    bool m_hasHoles = false;
};

}  // namespace game
