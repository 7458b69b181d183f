#include "game/bots/CaptureTheFlagGoal.h"

#include "engine/physics/SphereCollider.h"
#include "game/bots/AIShooterAgent.h"
#include "game/match/CaptureOfFlag.h"
#include "game/match/FlagPoint.h"

namespace game {

namespace {

bool Reaches(const hv_AIShooterAgent& bot, const hv_FlagPoint& flag) {
    const engine::SphereCollider* sphere = flag.SpheCollider.get();
    const float reach = (sphere ? sphere->radius() : 1.0f) + CaptureTheFlagGoal::ReachMargin;
    return engine::Vector3::Distance(bot.transform().position(), flag.transform().position()) <= reach;
}

}  // namespace

bool CaptureTheFlagGoal::Active() {
    const hv_CaptureOfFlag* rules = hv_CaptureOfFlag::Instance();
    return rules && rules->isBound();
}

bool CaptureTheFlagGoal::Steer(hv_AIShooterAgent& bot, bool hasTarget) {
    hv_CaptureOfFlag* rules = hv_CaptureOfFlag::Instance();
    if (!rules || !rules->isBound() || !bot.HasAuthority() || bot.death) return false;
    if (bot.AITeam != Team::Team1 && bot.AITeam != Team::Team2) return false;
    hv_FlagPoint* own = rules->GetFlag(bot.AITeam);
    hv_FlagPoint* enemy = rules->GetFlag(hv_CaptureOfFlag::GetOppositeTeam(bot.AITeam));
    if (!own || !enemy || own == enemy) return false;
    for (hv_FlagPoint* flag : {own, enemy})
        if (Reaches(bot, *flag)) flag->TouchedByBot(bot);

    if (enemy->Carrier() == &bot.transform()) {
        // A capture needs the own flag at home: a carrier first takes it back from whoever has it.
        if (engine::Transform* thief = own->Carrier())
            bot.SetDestination(thief->position(), 2.0f);
        else
            bot.SetDestination(own->IsHome() ? own->HomePosition() : own->transform().position(), 0.5f);
        return true;
    }
    // The enemy flag is what wins the round: a bot heads for it also while it fights (its weapon keeps shooting
    // at its target on the way); the rest waits until no enemy is in sight.
    if (!enemy->isCarried()) {
        bot.SetDestination(enemy->transform().position(), 0.5f);
        return true;
    }
    if (hasTarget) return false;
    if (!own->isCarried() && !own->IsHome()) {
        bot.SetDestination(own->transform().position(), 0.5f);
        return true;
    }
    for (hv_FlagPoint* flag : {own, enemy})
        if (engine::Transform* carrier = flag->Carrier()) {
            bot.SetDestination(carrier->position(), 2.0f);
            return true;
        }
    return false;
}

}  // namespace game
