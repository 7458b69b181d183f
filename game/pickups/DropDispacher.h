#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "game/core/ManagedBehaviour.h"
#include "game/core/Multicast.h"
#include "realtime/scene/NetworkTypes.h"

namespace game {

/// One kit an air drop can deliver: the kit identifier indexes the dispatcher's list of these.
struct DropInfo {
    std::string Name;
    std::string Template;  // the kit's template
};

/// The scene's air-drop dispatcher: a call for a kit (the hub's air-kit event, raised by the thrower's caller)
/// becomes a delivery on every client. Each delivery carries an id (the caller's actor number, stamped by the
/// room service, and the caller's running count) that the delivered kit keeps, so taking it removes the same
/// kit everywhere.
class hv_DropDispacher : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_DropDispacher)

    std::string DropDeliveryTemplate;  // empty: a plain delivery object
    float DeliveryTime = 10.0f;        // s of fall
    std::vector<DropInfo> AvailableDrops;

    /// The scene's dispatcher; null when there is none.
    static hv_DropDispacher* Instance();

    /// Calls a delivery of kit `kitID` at `position` on every client.
    void SendDevilery(const engine::Vector3& position, int kitID);
    /// Deliveries this client has started.
    int deliveries() const { return m_deliveries; }

    // ---- Remote calls ----
    void RpcKitDelivery(const engine::Vector3& position, int32_t kitID, int32_t serial,
                        const realtime::MessageInfo& message);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    SubscriptionId m_airKitSub = 0;
    int32_t m_nextSerial = 0;
    int m_deliveries = 0;
};

}  // namespace game
