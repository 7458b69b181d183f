#pragma once
#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "game/pickups/PickUpId.h"

namespace game {

class hv_ItemManager;

/// What ammunition and medical kits share: a kit is a map kit (a child of the scene's hv_ItemManager, hidden
/// for a while once taken) or a dropped kit (delivered by an air drop, taken once). Both kinds are known to
/// the item manager by id, never by object name.
class SupplyKit : public engine::Behaviour {
public:
    enum Kind : int { MapKit = 1, DroppedKit = 2 };

    int m_id = -1;    // a map kit's identifier, set by the item manager
    PickUpId dropId;  // a dropped kit's delivery id, set by the delivery before creation
    hv_ItemManager* manager() const;
    int typekit = 0;

protected:
    void Awake() override;
    /// Takes the kit away on every client: hides a map kit, destroys a dropped one.
    void Consume();

private:
    engine::Ref<hv_ItemManager> m_manager;
};

}  // namespace game
