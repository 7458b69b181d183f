#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "game/core/Enums.h"
#include "game/core/Multicast.h"
#include "game/match/GameMode.h"
#include "game/network/NetworkHelper.h"
#include "realtime/client/ClientListener.h"

namespace engine {
class Camera;
class GameObject;
class Transform;
}  // namespace engine

namespace game {

class hv_SpawnPoint;

/// The game manager's values that outlive one manager (one set per world); the next manager resets
/// SuicideCount and Joined when it is created.
struct GameManagerStatics {
    int32_t LocalPlayerViewID = -1;
    bool isLocalAlive = false;
    int SuicideCount = 0;
    bool Joined = false;
};

/// One known actor of the scene (a remote player or a bot), keyed by its networked view id.
struct SceneActors {
    std::string Name;
    engine::Ref<engine::Transform> Actor;
    engine::Ref<realtime::NetworkView> ActorView;
    int32_t ViewID = 0;
    bool isRealPlayer = true;
    bool isAlive = true;
};

/// The per-match coordinator of a map scene: the local player's team and body, the spawn points, the other
/// actors, the match state the master decides and everyone mirrors, the bound rule object, and the reaction
/// to players entering and leaving, master switches and disconnection.
class hv_GameManager : public hv_NetworkHelper, private realtime::ClientListener {
public:
    /// The scene's manager; null when there is none.
    static hv_GameManager* Instance();
    static GameManagerStatics& Statics();

    int Headshots = 0;
    bool GameFinish = false;
    bool DrawSpawnPoints = true;
    std::vector<engine::Ref<engine::Transform>> AllSpawnPoints;
    std::vector<engine::Ref<engine::Transform>> ReconSpawnPoint;  // Team2
    std::vector<engine::Ref<engine::Transform>> DeltaSpawnPoint;  // Team1
    int currentReconSpawnPoint = 0;
    int currentDeltaSpawnPoint = 0;
    std::vector<SceneActors> OthersActorsInScene;
    SceneActors LocalActor;
    MatchState GameMatchState = MatchState::Starting;
    Team LocalPlayerTeam = Team::None;
    bool spawnInQueque = false;
    int WaitingPlayersAmount = 1;
    double StartPlayTime = 0.0;
    std::function<void()> onAllPlayersRequiredIn;

    // ---- Look-ups ----
    engine::GameObject* LocalPlayer() const { return m_localPlayer.get(); }
    IGameMode* GameModeLogic() const;
    bool alreadyEnterInGame() const { return m_enterInGamePlay; }
    /// Seconds since the first spawn (game clock).
    double PlayedTime() const;
    engine::Transform* FindActor(realtime::NetworkPlayer player) const;
    engine::Transform* FindActor(int32_t viewID) const;
    /// The record of the actor whose object is named `actorName` (the local one included); null for none.
    const SceneActors* FindActor(const std::string& actorName) const;
    bool isLocalPlayerWinner() const;
    /// The camera that renders the player's view: the one set, else the engine's current camera.
    engine::Camera* CameraRendered() const;
    /// Replaces the stored camera only when there is none, it is not active and enabled, or `camera` is deeper.
    void setCameraRendered(engine::Camera* camera);
    /// The overview camera object of the map.
    engine::GameObject* roomCamera() const { return m_roomCamera.get(); }

    // ---- Spawning ----
    /// Spawns the local player's body for `t_team`; false when refused (queued, finished, no spawn point).
    bool SpawnPlayer(Team t_team);
    void SetLocalPlayerToTeam(Team team);
    bool SpawnPlayerWithCurrentTeam();
    void SpawnPlayerIfAlreadyInstanced();
    /// Network-destroys the local body and shows (or hides) the overview camera.
    void DestroyPlayer(bool ActiveCamera);
    /// A random spawn pose from the list; nullopt (logged as an error naming `side`) for an empty list.
    std::optional<std::pair<engine::Vector3, engine::Quaternion>>
    GetSpawn(const std::vector<engine::Ref<engine::Transform>>& list, std::string_view side);
    engine::Transform* GetAnSpawnPoint();
    engine::Transform* GetAnTeamSpawnPoint(Team team, bool sequencial);
    void RegisterSpawnPoint(hv_SpawnPoint& point);

    // ---- Match state and game mode ----
    bool IsGameMode(GameMode mode, IGameMode* logic);
    /// Master only: sends "RPCMatchState" to everyone (itself included).
    void SetGameState(MatchState state);
    void RPCMatchState(int32_t state);
    void RPCSyncGame(int32_t state);
    bool WaitForPlayers(int MinPlayers);
    void CheckPlayersInMatch();
    void SetPoint(int points, GameMode mode, Team team);
    void SetPointFromLocalPlayer(int points, GameMode mode);
    void OnLocalPlayerKill();
    void OnGameTimeFinish(bool gameOver);
    /// Keeps OthersActorsInScene (by view id): a spawning actor is added or refreshed, a despawn marks it dead.
    void OnRemoteActorChange(engine::Transform& trans, bool spawning, bool isRealPlayer);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationQuit() override;

private:
    // realtime::ClientListener
    void OnPlayerEnteredRoom(const realtime::Player& player) override;
    void OnPlayerLeftRoom(const realtime::Player& player) override;
    void OnMasterClientSwitched(const realtime::Player& newMaster) override;
    void OnDisconnected(realtime::ClientDisconnectCause cause) override;
    void OnPlayerPropertiesUpdate(const realtime::Player& target, const realtime::Hashtable& changed) override;

    void CreatePlayerModel(Team team);
    void ShowWaitingCount();
    void UnbindRuleSubscriptions();

    engine::Ref<engine::GameObject> m_localPlayer;
    engine::Ref<engine::GameObject> m_roomCamera;
    engine::Ref<engine::Camera> m_cameraRender;
    engine::Ref<engine::Component> m_gameModeObject;
    IGameMode* m_gameMode = nullptr;  // valid only while m_gameModeObject lives
    bool m_enterInGamePlay = false;
    bool m_firstFrameChecked = false;
    bool m_listening = false;
    SubscriptionId m_actorSub = 0;
    SubscriptionId m_enterSub = 0, m_leaveSub = 0, m_roomPropsSub = 0, m_deathSub = 0;
};

}  // namespace game
