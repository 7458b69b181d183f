#pragma once
#include <cstdint>

#include "engine/core/Ref.h"
#include "game/core/Enums.h"
#include "game/core/ManagedBehaviour.h"

namespace game {

class hv_MatchTimeManager;

/// Reads the room's settings when the map scene starts, zeroes the per-match counters, applies the stored
/// graphics and audio settings, and chooses a side for the local player when the room asks for it.
class hv_RoomSettings : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_RoomSettings)
    static hv_RoomSettings* Instance();

    /// Delay before the automatic side choice, s.
    static constexpr float AutoTeamDelay = 3.0f;

    bool AutoTeamSelection = false;
    engine::Ref<hv_MatchTimeManager> TimeManager;
    GameMode currentGameMode = GameMode::FFA;
    int GameGoal = 0;
    /// Applied stored settings (the renderer reads them).
    int qualityLevel = 3;
    bool anisotropicFiltering = true;

    /// The side the balancing rule gives a newcomer: the smaller team, Team1 when both are equal.
    static Team ChooseTeam(int team1Count, int team2Count);

    void ResetRoom();
    void SelectTeamAutomatically();
    void LoadPrefs();

protected:
    void Awake() override;
};

}  // namespace game
