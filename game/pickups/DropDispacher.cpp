/*
 * Turns the hub's air-kit event into a delivery on every client in the room. While enabled it
 * listens for the event; SendDevilery numbers the call and sends it through the server, or runs
 * the handler directly when not networked. RpcKitDelivery then checks the arguments and sets up an
 * hv_DropDelivery.
 */
#include "game/pickups/DropDispacher.h"

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "game/core/EventHandler.h"
#include "game/pickups/DropDelivery.h"
#include "game/pickups/LocalCall.h"
#include "game/player/DamageCallChecks.h"
#include "realtime/scene/Network.h"
#include "realtime/scene/NetworkView.h"
#include "realtime/scene/RpcRegistry.h"

namespace game {

hv_DropDispacher* hv_DropDispacher::Instance() { return engine::FindObjectOfType<hv_DropDispacher>(); }

void hv_DropDispacher::Awake() {
    hv_ManagedBehaviour::Awake();
    // The name has to match the string SendDevilery passes to RPC.
    realtime::RegisterRpc(engine::World::current(), "RpcKitDelivery", &hv_DropDispacher::RpcKitDelivery);
}

void hv_DropDispacher::OnEnable() {
    hv_ManagedBehaviour::OnEnable();
    // The handle is kept because OnDisable needs it to unsubscribe.
    m_airKitSub = hv_EventHandler::onAirKit().Add(
            *this, [this](const engine::Vector3& position, int type) { SendDevilery(position, type); });
}

void hv_DropDispacher::OnDisable() {
    hv_ManagedBehaviour::OnDisable();
    hv_EventHandler::onAirKit().Remove(m_airKitSub);
    m_airKitSub = 0;
}

void hv_DropDispacher::SendDevilery(const engine::Vector3& position, int kitID) {
    // Raised on both paths, starting at 1. Paired with the sender's actor number it tells one
    // caller's drops apart.
    const int32_t serial = ++m_nextSerial;
    realtime::NetworkView* view = networkView();
    if (!Networked(view)) {
        RpcKitDelivery(position, kitID, serial, LocalCall());
        return;
    }
    // AllViaServer brings the call back to the sender as well, so no local call is made here.
    view->RPC("RpcKitDelivery", realtime::RpcTarget::AllViaServer, position, static_cast<int32_t>(kitID), serial);
}

void hv_DropDispacher::RpcKitDelivery(const engine::Vector3& position, int32_t kitID, int32_t serial,
                                      const realtime::MessageInfo& message) {
    // Both come from another client: a kit the list does not hold, or no place in the map, is no delivery.
    if (kitID < 0 || kitID >= static_cast<int32_t>(AvailableDrops.size()) || !DamageCallChecks::IsFinite(position)) {
        engine::Debug::LogWarning(
                fmt::format("Air drop of kit {} from actor {} refused.", kitID, message.sender.actorNumber()));
        return;
    }
    engine::GameObject* object = nullptr;
    if (!DropDeliveryTemplate.empty())
        object = engine::Instantiate(DropDeliveryTemplate, transform().position(), engine::Quaternion::identity());
    // Covers both an empty template name and an Instantiate that returned nothing.
    if (!object) {
        object = &engine::GameObject::Create("DropDelivery");
        object->transform().setPosition(transform().position());
    }
    hv_DropDelivery* delivery = object->GetComponent<hv_DropDelivery>();
    if (!delivery) delivery = &object->AddComponent<hv_DropDelivery>();
    ++m_deliveries;
    // The index was checked above. The id is built from the message's sender and serial, so all
    // clients give this drop the same one.
    delivery->Dispatch(position, DeliveryTime, AvailableDrops[kitID].Template,
                       PickUpId{message.sender.actorNumber(), serial});
}

}  // namespace game
