#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "game/core/Enums.h"
#include "game/network/NetworkHelper.h"
#include "realtime/client/ClientListener.h"

namespace engine {
class CanvasGroup;
}

namespace game {

/// The waiting room of the lobby scene (when the settings asset's lobbyJoinMethod is WaitingRoom): the players
/// who joined a room gather on the waiting-room screen, mark themselves ready, and the master starts the match
/// for everybody by writing "WaitingState" = Started, after which every client (late ones included) loads the
/// room's map ("rLn"). Only the master's write starts: the room service stamps each write with its writer, a
/// "Started" from anybody else is ignored and the master puts the room back to Waiting.
///
/// Ready marks travel as event 102 (to everyone, reliably), with the room service's stamped sender as the actor
/// marked: nobody can mark another player. The master sends the ready list to each player who enters (event
/// 103, only that player); a 103 from anyone else is ignored.
class hv_WaitingRoom : public hv_NetworkHelper, private realtime::ClientListener {
public:
    enum class WaitingState : int32_t { Waiting = 0, Started = 1 };
    /// Declared for the ready flag.
    enum class PlayerState : int32_t { NoReady = 0, Ready = 1 };

    /// The scene's waiting room; null when there is none.
    static hv_WaitingRoom* Instance();

    /// Actor numbers of the players marked ready, as known here.
    std::vector<int32_t> readyPlayers;
    /// The lobby's black cover (faded around entering, starting and leaving); may be none.
    engine::Ref<engine::CanvasGroup> BlackCover;
    /// Hides the lobby's windows when the waiting room takes over the screen (set by the lobby).
    std::function<void()> HideLobbyWindows;
    /// Called when the client has left the waiting room's room (set by the lobby, which then joins the service's
    /// lobby and lifts the cover). Without it the waiting room joins the lobby and lifts the cover itself.
    std::function<void()> onBackInLobby;

    bool isLocalReady() const { return m_isLocalReady; }
    bool isReady(int32_t actorNumber) const;
    /// The local client is in a room and shows (or is about to show) the waiting room.
    bool isInWaitingRoom() const { return m_entered; }
    /// The map is being loaded (the match started, or a late joiner of a started room).
    bool isLoadingMap() const { return m_loadingMap; }

    /// Writes the local player's side: All in a one-team mode, otherwise the team with fewer players (Team1
    /// on a tie).
    void AutoJoinToTeam();
    void JoinToTeam(Team team);
    /// Flips the local ready mark and tells everybody (event 102).
    void SetLocalPlayerReady();
    /// Master only: writes "WaitingState" = Started; every client then moves to the map.
    void StartGame();
    void SetWaitingState(WaitingState state);
    /// Loads the room's map ("rLn") with the message queue held until it has started. A map that is not one of
    /// the settings asset's scenes is refused: the client leaves the room (logged).
    void LoadMap();
    /// Fades the cover in over 0.5 s and leaves the room.
    void Leave();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Registers again when the world's room client was replaced (a new network configuration) meanwhile.
    void Update() override;

private:
    // realtime::ClientListener
    void OnJoinedRoom() override;
    void OnLeftRoom() override;
    void OnPlayerEnteredRoom(const realtime::Player& player) override;
    void OnPlayerLeftRoom(const realtime::Player& player) override;
    void OnRoomPropertiesUpdateFrom(const realtime::Hashtable& changed, int32_t writerActor) override;
    void OnPlayerPropertiesUpdate(const realtime::Player& target, const realtime::Hashtable& changed) override;
    void OnMasterClientSwitched(const realtime::Player& newMaster) override;
    void OnEvent(const realtime::EventData& event) override;

    void ReceiveReady(const realtime::EventData& event);
    void ReceiveReadyList(const realtime::EventData& event);
    engine::Routine EnterRoutine();
    engine::Routine MoveToMapRoutine();
    engine::Routine LeaveRoutine();
    void Fade(float alpha, float seconds);
    void RefreshReadyMarks();
    static bool UsesWaitingRoom();

    bool m_isLocalReady = false;
    bool m_entered = false;
    bool m_loadingMap = false;
    bool m_listening = false;
};

std::string_view ToString(hv_WaitingRoom::WaitingState state);

}  // namespace game
