#include "game/core/EventHandler.h"

#include "engine/core/World.h"

namespace game {

namespace {

// The hub's lists for one world.
struct EventHub {
    hv_Multicast<float> OnFall;
    hv_Multicast<const std::string&, const std::string&, const std::string&, const std::string&, int, int> onKillFeed;
    hv_Multicast<int> onPickUpItem;
    hv_Multicast<const engine::Vector3&, int> onAirKit;
    hv_Multicast<int, int, int> OnKitAmmo;
    hv_Multicast<const KillInfo&> onLocalKill;
    hv_Multicast<> OnRoundEnd;
    hv_Multicast<> OnSmallImpact;
    hv_Multicast<const DamageData&> OnDamage;
    hv_Multicast<> onLocalPlayerDeath;
    hv_Multicast<> onLocalPlayerSpawn;
    hv_Multicast<const std::shared_ptr<ShakerPresent>&, const std::string&, float> onLocalPlayerShake;
    hv_Multicast<bool, bool, bool, bool, bool> OnEffectChange;
    hv_Multicast<const GunPickUpData&> OnPickUpGun;
    hv_Multicast<int> OnChangeWeapon;
    hv_Multicast<engine::Transform&, bool, bool> RemoteActorsChange;
    hv_Multicast<> onMatchStart;
};

EventHub& Hub() { return engine::WorldStatic<EventHub>(); }

} // namespace

hv_Multicast<float>& hv_EventHandler::OnFall() { return Hub().OnFall; }
hv_Multicast<const std::string&, const std::string&, const std::string&, const std::string&, int, int>&
hv_EventHandler::onKillFeed() {
    return Hub().onKillFeed;
}
hv_Multicast<int>& hv_EventHandler::onPickUpItem() { return Hub().onPickUpItem; }
hv_Multicast<const engine::Vector3&, int>& hv_EventHandler::onAirKit() { return Hub().onAirKit; }
hv_Multicast<int, int, int>& hv_EventHandler::OnKitAmmo() { return Hub().OnKitAmmo; }
hv_Multicast<const KillInfo&>& hv_EventHandler::onLocalKill() { return Hub().onLocalKill; }
hv_Multicast<>& hv_EventHandler::OnRoundEnd() { return Hub().OnRoundEnd; }
hv_Multicast<>& hv_EventHandler::OnSmallImpact() { return Hub().OnSmallImpact; }
hv_Multicast<const DamageData&>& hv_EventHandler::OnDamage() { return Hub().OnDamage; }
hv_Multicast<>& hv_EventHandler::onLocalPlayerDeath() { return Hub().onLocalPlayerDeath; }
hv_Multicast<>& hv_EventHandler::onLocalPlayerSpawn() { return Hub().onLocalPlayerSpawn; }
hv_Multicast<const std::shared_ptr<ShakerPresent>&, const std::string&, float>& hv_EventHandler::onLocalPlayerShake() {
    return Hub().onLocalPlayerShake;
}
hv_Multicast<bool, bool, bool, bool, bool>& hv_EventHandler::OnEffectChange() { return Hub().OnEffectChange; }
hv_Multicast<const GunPickUpData&>& hv_EventHandler::OnPickUpGun() { return Hub().OnPickUpGun; }
hv_Multicast<int>& hv_EventHandler::OnChangeWeapon() { return Hub().OnChangeWeapon; }
hv_Multicast<engine::Transform&, bool, bool>& hv_EventHandler::RemoteActorsChange() { return Hub().RemoteActorsChange; }
hv_Multicast<>& hv_EventHandler::onMatchStart() { return Hub().onMatchStart; }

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
void hv_EventHandler::PlayerLocalSpawnEvent(bool chromaticAberration, bool antiAliasing, bool bloom,
                                            bool ambientOcclusion, bool motionBlur) {
    Hub().OnEffectChange.Invoke(chromaticAberration, antiAliasing, bloom, ambientOcclusion, motionBlur);
}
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

} // namespace game
