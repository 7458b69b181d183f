/*
 * Turns a map's markers into live pick-ups. Templates are registered first; then the weapon
 * markers are handed to their manager, while the kits are built here as children of the item
 * manager. Both kinds depend on the marker order, since ids come from it and have to agree between
 * clients. The air-drop dispatcher is made last and refers to the delivered kits by template name.
 */
#include "game/pickups/MapPickUps.h"

#include <string>

#include "engine/core/World.h"
#include "engine/maps/MapMarkerComponent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "game/core/GameData.h"
#include "game/pickups/AmmoKit.h"
#include "game/pickups/DropCaller.h"
#include "game/pickups/DropDispacher.h"
#include "game/pickups/GunPickUp.h"
#include "game/pickups/GunPickUpManager.h"
#include "game/pickups/ItemManager.h"
#include "game/pickups/MedicalKit.h"
#include "realtime/scene/NetworkView.h"

namespace game {

namespace {

constexpr float PickUpRadius = 1.0f;  // m, the trigger volume of a weapon or a delivered kit
constexpr int DefaultClips = 2;

engine::GameObject& Volume(engine::GameObject& object, float radius) {
    auto& sphere = object.AddComponent<engine::SphereCollider>();
    sphere.setRadius(radius);
    sphere.setIsTrigger(true);
    return object;
}

// The creator keeps the bare pointer, not a copy of the text, so name has to outlive the registry;
// the constants passed below do.
template <class Kit>
void RegisterKit(engine::TemplateRegistry& templates, const char* name) {
    if (templates.Has(name)) return;
    templates.Register(name, [name](engine::World&) -> engine::GameObject& {
        engine::GameObject& object = Volume(engine::GameObject::Create(name), PickUpRadius);
        object.AddComponent<Kit>();
        return object;
    });
}

void RegisterTemplates() {
    engine::TemplateRegistry& templates = engine::World::current().templates();
    if (const hv_GameData* data = hv_GameData::Instance()) {
        for (const hv_GunInfo& weapon : data->AllWeapons) {
            const std::string name = weapon.PickUpTemplate;
            if (name.empty() || templates.Has(name)) continue;
            // The name is captured by copy because the creator can run after this loop's string is
            // gone. Weapons that share a template name register it once.
            templates.Register(name, [name](engine::World&) -> engine::GameObject& {
                engine::GameObject& object = engine::GameObject::Create(name);
                object.AddComponent<engine::Rigidbody>().setMass(2.0f);
                object.AddComponent<engine::BoxCollider>().setSize(engine::Vector3(0.8f, 0.2f, 0.2f));
                Volume(object, PickUpRadius).AddComponent<hv_GunPickUp>();
                return object;
            });
        }
    }
    RegisterKit<hv_MedicalKit>(templates, AirDropMedicalKit);
    RegisterKit<hv_AmmoKit>(templates, AirDropAmmoKit);
    if (!templates.Has(DropCallerTemplate))
        templates.Register(DropCallerTemplate, [](engine::World&) -> engine::GameObject& {
            engine::GameObject& object = engine::GameObject::Create(DropCallerTemplate);
            object.AddComponent<engine::SphereCollider>().setRadius(0.1f);
            object.AddComponent<engine::Rigidbody>().setMass(0.5f);
            object.AddComponent<hv_DropCaller>();
            return object;
        });
}

// The view id is a fixed constant, so clients that build the same map give the same manager the
// same id.
engine::GameObject& Manager(const char* name, int32_t viewID) {
    engine::GameObject& object = engine::GameObject::Create(name);
    object.AddComponent<realtime::NetworkView>().setViewID(viewID);
    return object;
}

int AddWeapons() {
    auto& manager = Manager("GunPickUpManager", GunPickUpManagerViewID).AddComponent<hv_GunPickUpManager>();
    const hv_GameData* data = hv_GameData::Instance();
    int made = 0;
    int32_t serial = 0;
    for (engine::MapMarker* marker : engine::FindMapMarkers(engine::MapMarkerKind::WeaponPickup)) {
        const int32_t id = serial++;  // the marker's place in the map: the same on every client
        const int gunID = data ? data->GetWeaponID(marker->ParamText("weapon")) : -1;
        // The serial is already spent here, so a skipped marker leaves a gap: if the second of
        // three names an unknown weapon, the others still get 0 and 2. Without game data every
        // marker is skipped.
        if (gunID < 0) continue;
        if (manager.AddLevelPickUp(id, gunID, marker->transform().position(), marker->ParamInt("clips", DefaultClips),
                                   marker->ParamInt("bullets", 0), marker->radius()))
            ++made;
    }
    return made;
}

int AddKits() {
    engine::GameObject& holder = Manager("ItemManager", ItemManagerViewID);
    // Delivered kits find the manager through this tag in SupplyKit::Awake.
    holder.setTag(std::string(hv_ItemManager::Tag));
    auto& items = holder.AddComponent<hv_ItemManager>();
    int made = 0;
    for (engine::MapMarker* marker : engine::FindMapMarkers(engine::MapMarkerKind::Kit)) {
        const bool medical = marker->ParamText("type") == "Medical";
        engine::GameObject& kit = Volume(engine::GameObject::Create(marker->gameObject().name()), marker->radius());
        // Parented before the kit component is added: SupplyKit::Awake looks for the item manager
        // at the root, and would take a kit without one there for a dropped kit.
        kit.transform().SetParent(&holder.transform(), false);
        kit.transform().setPosition(marker->transform().position());
        if (medical)
            kit.AddComponent<hv_MedicalKit>().m_amount = marker->ParamInt("amount", 25);
        else
            kit.AddComponent<hv_AmmoKit>().Bullets = marker->ParamInt("amount", 30);
        // One time serves all the kits: a marker without the value keeps the current one, so 10,
        // none, 20 ends as 20.
        items.TimeToRespawn = marker->ParamFloat("respawnTime", items.TimeToRespawn);
        ++made;
    }
    auto& dispatcher = Manager("DropDispacher", DropDispacherViewID).AddComponent<hv_DropDispacher>();
    // The order is the kit number: hv_ThrowKits::KitFor answers 0 for medical and 1 for
    // ammunition.
    dispatcher.AvailableDrops = {{"Medical", AirDropMedicalKit}, {"Ammo", AirDropAmmoKit}};
    return made;
}

}  // namespace

int AddPickUpsAndKits() {
    RegisterTemplates();
    // C++ does not fix which of the two calls runs first; neither uses what the other makes.
    return AddWeapons() + AddKits();
}

}  // namespace game
