#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "game/core/Multicast.h"
#include "game/core/Records.h"
#include "game/network/NetworkHelper.h"
#include "realtime/client/ClientListener.h"
#include "realtime/client/ClientTypes.h"

namespace game {

/// One registered handler of a custom event code.
struct NetworkEventCallback {
    using Handler = std::function<void(const realtime::Hashtable& data)>;
    uint8_t Code = 0;
    Handler Callback;
    SubscriptionId id = 0;                 // what RemoveCallback takes
    engine::Ref<engine::Component> owner;  // skipped once destroyed (when registered with an owner)
    bool hasOwner = false;
};

/// The game's custom events: sends them, dispatches the received ones and carries out kicks. One per
/// application, created by the lobby when none exists (CreateIfAbsent) and kept across scene loads.
///
/// Received events (while enabled): 106 (kill feed) is checked and handed to KillFeedReceived(); 101 (kick)
/// is obeyed only when the room service stamped the room's master as its sender; any other code goes to the
/// handlers registered for it, in registration order, when its content is a key/value table.
class hv_NetworkEvents : public hv_NetworkHelper, private realtime::ClientListener {
public:
    /// Set when the local player was removed for high ping; read and cleared by the lobby.
    bool hasPingKick = false;
    /// Set when the local player was removed for being idle; read and cleared by the lobby.
    bool hasAFKKick = false;
    /// Registered handlers, in registration order.
    std::vector<NetworkEventCallback> callbackList;

    /// Receivers = every client in the room, the sender included; not cached; reliable.
    static realtime::RaiseEventOptions EventsAll();

    /// The cached instance, else the first one found (kept-across-loads objects and inactive ones included);
    /// null when there is none.
    static hv_NetworkEvents* Instance();
    /// Instance(), or a new one when there is none: built from the template `templateName` when it is given
    /// and registered (given a hv_NetworkEvents when the template lacks one), else on a new object.
    static hv_NetworkEvents& CreateIfAbsent(std::string_view templateName = {});

    /// Received kill-feed lines (event 106, already checked), for the kill feed of the match scene; a line
    /// with no subscriber is dropped. One list per world.
    static Multicast<const KillFeed&>& KillFeedReceived();

    /// Appends a handler for `code`; the same handler may be registered more than once (then it runs once per
    /// registration). The id removes this one registration.
    SubscriptionId AddCallback(uint8_t code, NetworkEventCallback::Handler callback);
    /// As AddCallback for a handler of `owner`, which is skipped once the owner is destroyed.
    SubscriptionId AddCallback(uint8_t code, engine::Component& owner, NetworkEventCallback::Handler callback);
    /// Removes the registration with this id; false when there is none.
    bool RemoveCallback(SubscriptionId id);

    /// Raises event `code` with `data` to every client, the sender included (EventsAll). False (logged) when
    /// it could not be sent.
    bool SendDataOverNetwork(uint8_t code, const realtime::Hashtable& data);
    /// Raises event 101, with no content, reliably to that player only. False (logged) when not sent.
    bool KickPlayer(realtime::NetworkPlayer player);
    /// In a room: stores 1 under "Kick" and leaves the room; nothing otherwise.
    void OnKick();
    /// Sets hasPingKick (before the in-match interface leaves a room whose ping limit the player exceeds).
    void OnPingKick() { hasPingKick = true; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Registers again when the world's room client was replaced (a new network configuration) meanwhile.
    void Update() override;

private:
    // realtime::ClientListener
    void OnEvent(const realtime::EventData& event) override;

    void ReceiveKick(const realtime::EventData& event);
    void Dispatch(const realtime::EventData& event);

    SubscriptionId m_lastId = 0;
};

}  // namespace game
