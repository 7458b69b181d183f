/*
 * Keeps one set of typed multicast lists per world and opens it to the game through static
 * functions. Accessors return a list itself, for adding and removing listeners, and raise
 * functions pass their arguments straight to Invoke on the matching list. Both go through Hub(),
 * so a listener hears a raise only when both use the same world's hub. Nothing is queued or
 * filtered here. One event also carries an answer back: RequestLocalSuicide reads a flag that its
 * handlers may set.
 */
#include "game/core/EventHandler.h"

#include "engine/core/World.h"

namespace game {

namespace {

// The hub's lists for one world.
struct EventHub {
    Multicast<float> OnFall;
    // Order: killer, killed, how, team, gun id, head shot. With four strings in a row the compiler
    // cannot catch a swap. No raise function of hv_EventHandler invokes this list, so a raiser
    // takes it from onKillFeed() and calls Invoke itself.
    Multicast<const std::string&, const std::string&, const std::string&, const std::string&, int, int> onKillFeed;
    Multicast<int> onPickUpItem;
    Multicast<const engine::Vector3&, int> onAirKit;
    Multicast<int, int, int> OnKitAmmo;
    Multicast<const KillInfo&> onLocalKill;
    Multicast<> OnRoundEnd;
    Multicast<> OnSmallImpact;
    Multicast<const DamageData&> OnDamage;
    Multicast<> onLocalPlayerDeath;
    Multicast<> onLocalPlayerSpawn;
    Multicast<const std::shared_ptr<ShakerPresent>&, const std::string&, float> onLocalPlayerShake;
    // Order: chromatic aberration, anti-aliasing, bloom, ambient occlusion, motion blur. Listeners
    // and both functions that raise this list must keep to it, since five bools can be swapped
    // unnoticed.
    Multicast<bool, bool, bool, bool, bool> OnEffectChange;
    Multicast<const GunPickUpData&> OnPickUpGun;
    Multicast<int> OnChangeWeapon;
    // The transform is not const: a listener works on the very actor the raiser passed in.
    Multicast<engine::Transform&, bool, bool> RemoteActorsChange;
    Multicast<> onMatchStart;
    // The bool& is the reply slot: the handlers all write to the one variable that
    // RequestLocalSuicide later returns.
    Multicast<int32_t, bool&> onLocalSuicideRequest;
};

EventHub& Hub() { return engine::WorldStatic<EventHub>(); }

}  // namespace

// The accessors return references to the hub's own lists, so a listener added through one is
// reached by the next raise in that world.
Multicast<float>& hv_EventHandler::OnFall() { return Hub().OnFall; }
Multicast<const std::string&, const std::string&, const std::string&, const std::string&, int, int>&
hv_EventHandler::onKillFeed() {
    return Hub().onKillFeed;
}
Multicast<int>& hv_EventHandler::onPickUpItem() { return Hub().onPickUpItem; }
Multicast<const engine::Vector3&, int>& hv_EventHandler::onAirKit() { return Hub().onAirKit; }
Multicast<int, int, int>& hv_EventHandler::OnKitAmmo() { return Hub().OnKitAmmo; }
Multicast<const KillInfo&>& hv_EventHandler::onLocalKill() { return Hub().onLocalKill; }
Multicast<>& hv_EventHandler::OnRoundEnd() { return Hub().OnRoundEnd; }
Multicast<>& hv_EventHandler::OnSmallImpact() { return Hub().OnSmallImpact; }
Multicast<const DamageData&>& hv_EventHandler::OnDamage() { return Hub().OnDamage; }
Multicast<>& hv_EventHandler::onLocalPlayerDeath() { return Hub().onLocalPlayerDeath; }
Multicast<>& hv_EventHandler::onLocalPlayerSpawn() { return Hub().onLocalPlayerSpawn; }
Multicast<const std::shared_ptr<ShakerPresent>&, const std::string&, float>& hv_EventHandler::onLocalPlayerShake() {
    return Hub().onLocalPlayerShake;
}
Multicast<bool, bool, bool, bool, bool>& hv_EventHandler::OnEffectChange() { return Hub().OnEffectChange; }
Multicast<const GunPickUpData&>& hv_EventHandler::OnPickUpGun() { return Hub().OnPickUpGun; }
Multicast<int>& hv_EventHandler::OnChangeWeapon() { return Hub().OnChangeWeapon; }
Multicast<engine::Transform&, bool, bool>& hv_EventHandler::RemoteActorsChange() { return Hub().RemoteActorsChange; }
Multicast<>& hv_EventHandler::onMatchStart() { return Hub().onMatchStart; }
Multicast<int32_t, bool&>& hv_EventHandler::onLocalSuicideRequest() { return Hub().onLocalSuicideRequest; }

void hv_EventHandler::EventFall(float amount) { Hub().OnFall.Invoke(amount); }
void hv_EventHandler::PickUpEvent(int amount) { Hub().onPickUpItem.Invoke(amount); }
void hv_EventHandler::KitAirEvent(const engine::Vector3& position, int type) { Hub().onAirKit.Invoke(position, type); }
void hv_EventHandler::OnAmmo(int bullets, int clips, int projectiles) {
    Hub().OnKitAmmo.Invoke(bullets, clips, projectiles);
}
void hv_EventHandler::FireLocalKillEvent(const KillInfo& killInfo) { Hub().onLocalKill.Invoke(killInfo); }
void hv_EventHandler::OnRoundEndEvent() { Hub().OnRoundEnd.Invoke(); }
void hv_EventHandler::OnSmallImpactEvent() { Hub().OnSmallImpact.Invoke(); }
void hv_EventHandler::LocalGetDamageEvent(const DamageData& data) { Hub().OnDamage.Invoke(data); }
void hv_EventHandler::PlayerLocalDeathEvent() { Hub().onLocalPlayerDeath.Invoke(); }
void hv_EventHandler::PlayerLocalSpawnEvent() { Hub().onLocalPlayerSpawn.Invoke(); }
// The arguments alone pick the overload: with five flags the onLocalPlayerSpawn listeners are not
// called, and the effect is the same as SetEffectChange. A caller that needs both events makes
// both calls.
void hv_EventHandler::PlayerLocalSpawnEvent(bool chromaticAberration, bool antiAliasing, bool bloom,
                                            bool ambientOcclusion, bool motionBlur) {
    Hub().OnEffectChange.Invoke(chromaticAberration, antiAliasing, bloom, ambientOcclusion, motionBlur);
}
// The preset travels as a reference to the caller's shared_ptr; a listener that keeps it beyond
// the call must copy the pointer.
void hv_EventHandler::DoPlayerCameraShake(const std::shared_ptr<ShakerPresent>& preset, const std::string& key,
                                          float influence) {
    Hub().onLocalPlayerShake.Invoke(preset, key, influence);
}
void hv_EventHandler::SetEffectChange(bool chromaticAberration, bool antiAliasing, bool bloom, bool ambientOcclusion,
                                      bool motionBlur) {
    Hub().OnEffectChange.Invoke(chromaticAberration, antiAliasing, bloom, ambientOcclusion, motionBlur);
}
void hv_EventHandler::PickUpGunEvent(const GunPickUpData& data) { Hub().OnPickUpGun.Invoke(data); }
void hv_EventHandler::ChangeWeaponEvent(int GunID) { Hub().OnChangeWeapon.Invoke(GunID); }
void hv_EventHandler::OnRemoteActorChange(engine::Transform& actor, bool spawning, bool isRealPlayer) {
    Hub().RemoteActorsChange.Invoke(actor, spawning, isRealPlayer);
}
void hv_EventHandler::CallOnMatchStart() { Hub().onMatchStart.Invoke(); }
bool hv_EventHandler::RequestLocalSuicide(int32_t viewID) {
    // Starts as false so that a request nobody handles, or that a handler refuses, reads as not
    // sent. A handler should leave the flag alone on refusal, because writing false would wipe out
    // an earlier handler's true.
    bool sent = false;
    Hub().onLocalSuicideRequest.Invoke(viewID, sent);
    return sent;
}

}  // namespace game
