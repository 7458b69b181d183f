/*
 * Decides on waking whether a kit belongs to the map or to a delivery, and later routes its
 * removal to the matching call of the item manager. A delivered kit needs its dropId before Awake
 * runs, because it registers under that id there.
 */
#include "game/pickups/SupplyKit.h"

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "game/pickups/ItemManager.h"

namespace game {

hv_ItemManager* SupplyKit::manager() const { return m_manager.get(); }

void SupplyKit::Awake() {
    if (hv_ItemManager* own = transform().root().gameObject().GetComponent<hv_ItemManager>()) {
        m_manager = *own;
        typekit = MapKit;
        return;
    }
    engine::GameObject* holder = engine::GameObject::FindWithTag(hv_ItemManager::Tag);
    hv_ItemManager* found = holder ? holder->GetComponent<hv_ItemManager>() : nullptr;
    if (!found) {
        engine::Debug::LogError("need to have a ItemManager in the scene");
        engine::Destroy(gameObject());
        return;
    }
    transform().SetParent(&holder->transform());
    m_manager = *found;
    typekit = DroppedKit;
    // The manager refuses an id that was already taken, so a late copy of the kit goes at once.
    if (!found->AddDroppedKit(gameObject(), dropId)) engine::Destroy(gameObject());
}

void SupplyKit::Consume() {
    hv_ItemManager* items = manager();
    if (!items) return;
    if (typekit == DroppedKit)
        items->DestroyGO(dropId);
    else
        items->DisableNew(m_id);
}

}  // namespace game
