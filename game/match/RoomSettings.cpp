/*
 * Prepares the local client for a match as the map scene loads. Awake clears the counters first,
 * then copies the mode, round style, team rule and goal from the room's properties and applies the
 * stored preferences; outside a room it skips all of this. The automatic side choice is a delayed
 * call, so it works with the team sizes at that later moment. It ends in a spawn or, when the mode
 * makes newcomers wait for the round's end, in a team assignment alone.
 */
#include "game/match/RoomSettings.h"

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/audio/AudioListener.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/GameData.h"
#include "game/core/GameTexts.h"
#include "game/core/SceneInstance.h"
#include "game/match/GameManager.h"
#include "game/match/MatchRoom.h"
#include "game/match/MatchTimeManager.h"
#include "game/network/Extensions.h"
#include "game/network/PropertiesKeys.h"
#include "game/player/KillFeed.h"
#include "game/ui/RoomMenu.h"
#include "realtime/scene/Network.h"

namespace game {

hv_RoomSettings* hv_RoomSettings::Instance() { return SceneInstance<hv_RoomSettings>(); }

// With 3 against 2 the newcomer goes to Team2; 2 against 3 and 2 against 2 both give Team1.
Team hv_RoomSettings::ChooseTeam(int team1Count, int team2Count) {
    return team1Count > team2Count ? Team::Team2 : Team::Team1;
}

void hv_RoomSettings::Awake() {
    hv_ManagedBehaviour::Awake();
    // The string has to match the one given to Invoke below, which names the delayed call by it.
    DefineInvokable("SelectTeamAutomatically", [this] { SelectTeamAutomatically(); });
    if (!isConnected() || !realtime::Network::inRoom()) return;
    TimeManager = gameObject().GetComponent<hv_MatchTimeManager>();
    ResetRoom();
    currentGameMode = GetGameModeUpdated();
    // The style is kept on the timer, where the final screen reads it. A room without this
    // property leaves the timer's default, Rounds.
    if (auto style = RoomInt(PropertiesKeys::RoomRoundKey); style && TimeManager)
        TimeManager->roundStyle = static_cast<RoundStyle>(*style);
    const realtime::Value* autoTeam =
            realtime::Network::room().customProperties().Find(PropertiesKeys::TeamSelectionKey);
    // A missing property, or one that holds something other than a bool, counts as false.
    AutoTeamSelection = autoTeam && autoTeam->Get<bool>().value_or(false);
    GameGoal = RoomInt(PropertiesKeys::RoomGoal).value_or(0);
    LoadPrefs();

    const hv_GameData* data = hv_GameData::Instance();
    // Without game data the join counts as DirectToMap, the same fallback that ResetRoom uses when
    // it decides whether to clear the team.
    const LobbyJoinMethod join = data ? data->lobbyJoinMethod : LobbyJoinMethod::DirectToMap;
    const bool direct = join == LobbyJoinMethod::DirectToMap;
    const bool noSide = hv_Extensions::GetPlayerTeam(realtime::Network::localPlayer()) == Team::None;
    // On a direct join the room's flag alone decides. On any other join a side the player already
    // has is kept, and only a player still without one gets the automatic choice.
    if ((AutoTeamSelection && direct) || (!direct && noSide)) {
        if (hv_RoomMenu* menu = hv_RoomMenu::Instance()) menu->OnAutoTeam();
        Invoke("SelectTeamAutomatically", AutoTeamDelay);
    }
}

void hv_RoomSettings::ResetRoom() {
    // Only a fresh match starts at zero: a client that becomes the master while it loads a running match
    // keeps the teams' scores.
    if (realtime::Network::isMasterClient() && !RoomInt(PropertiesKeys::TimeState))
        SetRoomProperties({{std::string(PropertiesKeys::Team1Score), realtime::Value(int32_t{0})},
                           {std::string(PropertiesKeys::Team2Score), realtime::Value(int32_t{0})}});
    const hv_GameData* data = hv_GameData::Instance();
    realtime::Hashtable own{{std::string(PropertiesKeys::KillsKey), realtime::Value(int32_t{0})},
                            {std::string(PropertiesKeys::DeathsKey), realtime::Value(int32_t{0})},
                            {std::string(PropertiesKeys::ScoreKey), realtime::Value(int32_t{0})}};
    // Any other join method leaves the team out of the write, so a side chosen before the map
    // loaded survives and Awake's noSide test can see it.
    if (!data || data->lobbyJoinMethod == LobbyJoinMethod::DirectToMap)
        own.Set(std::string(PropertiesKeys::TeamKey), realtime::Value(std::string("None")));
    SetLocalPlayerProperties(own);
}

void hv_RoomSettings::LoadPrefs() {
    qualityLevel = engine::PlayerPrefs::GetInt("qarn.settings.quality", 3);
    engine::AudioListener::setVolume(engine::PlayerPrefs::GetFloat("qarn.settings.volume", 1.0f));
    // 0 off, 1 on, anything else forced on.
    anisotropicFiltering = engine::PlayerPrefs::GetInt("qarn.settings.aniso", 2) != 0;
}

void hv_RoomSettings::SelectTeamAutomatically() {
    const int t1 = static_cast<int>(hv_Extensions::GetPlayersInTeam(Team::Team1).size());
    const int t2 = static_cast<int>(hv_Extensions::GetPlayersInTeam(Team::Team2).size());
    hv_KillFeed* feed = hv_KillFeed::Instance();
    // FFA has no sides to balance, so All stays the team that is passed on below.
    Team team = Team::All;
    if (currentGameMode == GameMode::FFA) {
        if (feed) feed->SendMessageEvent(fmt::format("{0} {1}", LocalName(), hv_GameTexts::JoinedInMatch), false);
    } else {
        team = ChooseTeam(t1, t2);
        if (feed)
            feed->SendTeamHighlightMessage(LocalName(), fmt::format("{0} {1}", hv_GameTexts::JoinIn, ToString(team)),
                                           team);
    }
    hv_RoomMenu* menu = hv_RoomMenu::Instance();
    if (menu) menu->OnAutoTeam();
    auto* manager = hv_GameManager::Instance();
    if (!manager) return;
    const GameModesEnabled* row = hv_Extensions::GetModeInfo(currentGameMode);
    // A round is running and the mode holds newcomers back: the player gets the side, but
    // SpawnPlayer is not called here. In any other match state, or when the game data has no row
    // for the mode, the spawn follows at once.
    if (row && row->onRoundStartedSpawn == OnRoundStartedSpawn::WaitUntilRoundFinish &&
        manager->GameMatchState == MatchState::Playing) {
        if (menu && menu->onWaitUntilRoundFinish) menu->onWaitUntilRoundFinish(team);
        manager->SetLocalPlayerToTeam(team);
        return;
    }
    manager->SpawnPlayer(team);
}

}  // namespace game
