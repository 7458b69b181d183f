#pragma once
#include <deque>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/routines/Routine.h"
#include "game/bots/BotsStats.h"
#include "game/core/Multicast.h"
#include "game/core/Records.h"
#include "game/network/NetworkHelper.h"
#include "realtime/client/ClientTypes.h"
#include <map>

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace game {

class hv_AIShooterAgent;
class hv_GameManager;

/// Fixed scene view id of the bot manager (the same on every client).
inline constexpr int32_t BotManagerViewID = 902;

/// A dead bot waiting for its respawn: what the new object takes over, and the corpse to remove.
struct PendingBot {
    std::string Name;
    Team team = Team::None;
    engine::Ref<engine::GameObject> Corpse;
};

/// What the master saw of one bot name's fighting this match (every life of the bot).
struct BotCombat {
    int shots = 0;      // bullets fired
    int hits = 0;       // bullets that struck a bot or a player
    int headShots = 0;  // kills by a head hit
};

/// Where an actor died, and its side.
struct KillSpot {
    engine::Vector3 position;
    Team victimTeam = Team::None;
    std::string victim;
};

/// The bot events of one world: the full table arrived from the master, and one record's view id changed.
struct BotEvents {
    Multicast<const std::vector<BotsStats>&> OnMaterStatsReceived;
    Multicast<const BotsStats&> OnBotStatUpdate;
};

/// The scene's manager of the bots of one match. The master creates the bots as room objects (so they outlive
/// a master switch), names them from the texts table, seats them, respawns them and keeps the seat plan; every
/// client keeps the score table. Bots carry their name and team in their instantiation data, so every copy,
/// late or not, names itself and enters the table when it is created; a joiner then gets the scores from the
/// master in one "SyncAllBotsStats". A new master takes over the live bots, the seats and the dead bots.
class hv_AIMananger : public hv_NetworkHelper {
public:
    static hv_AIMananger* Instance();
    static BotEvents& Events();

    int NumberOfBots = 5;
    std::vector<engine::Ref<hv_AIShooterAgent>> AllBots;  // live bots driven here (master only)
    std::vector<BotsStats> BotsStatistics;
    std::vector<PlayersSlots> Team1PlayersSlots;
    std::vector<PlayersSlots> Team2PlayersSlots;
    std::vector<std::string> BotsNames;  // first names not given yet
    std::deque<PendingBot> SpawningBots;
    std::map<std::string, BotCombat> Combat;  // master: by bot name
    std::vector<KillSpot> KillSpots;          // master: every death it saw, bots and players
    int Suicides = 0;                         // master: bots killed by their own grenade
    bool hasMasterInfo = false;
    bool isMasterAlredyInTeam = false;

    bool BotsActive() const { return m_botsActive; }
    void setBotsActive(bool active) { m_botsActive = active; }

    /// Master: creates a new bot of `team` (None in free-for-all). Null when refused (no spawn point, no name,
    /// no template); logged.
    hv_AIShooterAgent* SpawnBot(Team team);
    /// Master: brings a dead bot back under its name and team; null when its seat is gone or it cannot spawn.
    hv_AIShooterAgent* RespawnBot(const PendingBot& bot);
    bool CheckPlayerSlot(const std::string& botName, Team team);
    bool hasSpaceInTeam(Team team) const;
    bool hasSpaceInTeamForBot(Team team) const;
    /// Master: the bot died; it is queued for its respawn after PlayerRespawnTime.
    void OnBotDeath(hv_AIShooterAgent& agent);
    /// Serves the head of the respawn queue (always removing it).
    void SpawnPendingBot();
    /// The aim points of the live bots `team`'s bot may target (free-for-all: every other live bot).
    std::vector<engine::Transform*> GetOtherBots(engine::Transform* bot, Team team);
    void SetBotKill(const std::string& killer);
    void SetBotDeath(const std::string& killed);
    void DeleteBot(const std::string& Name);
    hv_AIShooterAgent* GetBot(int viewID) const;
    /// The record with the most kills (the first of equals); null for an empty table.
    const BotsStats* GetBotWithMoreKills() const;
    BotsStats* FindStats(const std::string& name);
    /// Zeroes every record's kills, deaths and score (the reset between rounds, on every client).
    void ResetBotsScores();
    /// A bot object was created here (any client): its record takes the view id, or is added.
    void OnBotObjectCreated(const std::string& name, Team team, int viewID);

    /// Master: tallies of the bots' fighting.
    void NoteShot(const std::string& bot) { Combat[bot].shots += 1; }
    void NoteHit(const std::string& bot, bool head);
    void NoteHeadShotKill(const std::string& bot, bool head);
    void NoteKillPosition(const engine::Vector3& position, Team victimTeam, const std::string& victim = {});

    // Remote calls.
    void SyncBotStat(const std::string& botName, int32_t value, uint8_t cmd);
    void SyncAllBotsStats(const std::string& stats);

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void SetUpSlots();
    void OnPlayerEnter(const realtime::Player& player);
    void OnPlayerPropertiesChanged(const realtime::Player& player, const realtime::Hashtable& changed);
    void OnMasterClientSwitched(const realtime::Player& newMaster);
    /// Master: a player's client announced that a bot killed its player; the bot's record gains the kill.
    void OnKillFeedLine(const KillFeed& line);
    /// The spawn pose of a bot of `team` from the game manager's lists for the room's mode; false when none.
    bool SpawnPose(Team team, engine::Vector3& position, engine::Quaternion& rotation);
    hv_AIShooterAgent* CreateBot(const std::string& name, Team team);
    std::vector<PlayersSlots>& SlotsOf(Team team);
    const std::vector<PlayersSlots>& SlotsOf(Team team) const;
    bool EraseStats(const std::string& name);
    void SendStat(const std::string& name, int32_t value, uint8_t cmd);
    engine::Routine RespawnAfter(float seconds);

    bool m_botsActive = false;
    SubscriptionId m_propsSub = 0, m_enterSub = 0, m_masterSub = 0, m_feedSub = 0;
};

}  // namespace game
