/*
 * Runs a client's stay in a room from joining it to loading its map or leaving. OnJoinedRoom
 * either loads the map at once for a late joiner or starts EnterRoutine, which picks a side and
 * shows the screen. Ready marks arrive as events and end up in readyPlayers, while the start
 * arrives as a room property that holds the message queue and begins MoveToMapRoutine. m_entered
 * opens the player, master and property callbacks until OnLeftRoom, and m_loadingMap keeps a
 * second start or the delayed screen from interfering with a load.
 */
#include "game/lobby/WaitingRoom.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"
#include "game/core/GameData.h"
#include "game/core/SceneInstance.h"
#include "game/lobby/Lobby.h"
#include "game/lobby/LobbyText.h"
#include "game/lobby/WaitingRoomUI.h"
#include "game/match/MatchRoom.h"
#include "game/network/Extensions.h"
#include "game/network/NetworkAccess.h"
#include "game/network/NetworkEventPayloads.h"
#include "game/network/NetworkEvents.h"
#include "game/network/PropertiesKeys.h"
#include "game/network/PropertyReaders.h"
#include "game/ui/SideChoice.h"
#include "realtime/scene/Network.h"

namespace game {

namespace {

constexpr float ShowDelay = 0.5f;           // s after entering before the screen shows
constexpr float EnterFadeOut = 0.4f;        // s
constexpr float LoadingNoticeTime = 2.0f;   // s the loading notice shows before the map loads
constexpr float StartFadeIn = 0.3f;         // s
constexpr float LeaveFadeIn = 0.5f;         // s
constexpr float BackInLobbyFadeOut = 0.4f;  // s

// Empty outside a room, and an empty value compares unequal to every state, so callers need no
// separate check.
std::optional<int32_t> RoomWaitingState() {
    if (!realtime::Network::inRoom()) return std::nullopt;
    return ReadInt(realtime::Network::room().customProperties(), PropertiesKeys::WaitingState, "room");
}

}  // namespace

std::string_view ToString(hv_WaitingRoom::WaitingState state) {
    return state == hv_WaitingRoom::WaitingState::Started ? "Started" : "Waiting";
}

hv_WaitingRoom* hv_WaitingRoom::Instance() { return SceneInstance<hv_WaitingRoom>(); }

// False without a settings asset; OnJoinedRoom then returns before setting m_entered, and the
// callbacks that test it stay idle.
bool hv_WaitingRoom::UsesWaitingRoom() {
    const hv_GameData* data = hv_GameData::Instance();
    return data && data->lobbyJoinMethod == LobbyJoinMethod::WaitingRoom;
}

bool hv_WaitingRoom::isReady(int32_t actorNumber) const {
    return std::find(readyPlayers.begin(), readyPlayers.end(), actorNumber) != readyPlayers.end();
}

// ---------------------------------------------------------------------------------------------- lifecycle

void hv_WaitingRoom::Awake() {
    hv_NetworkHelper::Awake();
    readyPlayers.clear();
}

void hv_WaitingRoom::OnEnable() {
    hv_NetworkHelper::OnEnable();
    RoomClientOrCreate().AddListener(this);
    m_listening = true;
}

void hv_WaitingRoom::OnDisable() {
    // Only looks the client up: creating one just to unregister from it would be pointless.
    if (realtime::RoomClient* client = FindRoomClient()) client->RemoveListener(this);
    m_listening = false;
    hv_NetworkHelper::OnDisable();
}

void hv_WaitingRoom::Update() {
    // Repeated on each update, so a replaced client gets this listener by the next one.
    // AddListener must therefore tolerate a listener it already holds.
    if (m_listening) RoomClientOrCreate().AddListener(this);
}

void hv_WaitingRoom::Fade(float alpha, float seconds) {
    auto* cover = BlackCover.get();
    if (!cover) return;
    // The lobby hides its cover once it has faded out: shown again to fade in.
    if (alpha > 0.0f) cover->gameObject().SetActive(true);
    cover->FadeTo(alpha, seconds);
}

// ---------------------------------------------------------------------------------------------- entering

void hv_WaitingRoom::OnJoinedRoom() {
    if (!UsesWaitingRoom()) return;
    // Actor numbers kept from an earlier room could match different players in this one.
    readyPlayers.clear();
    m_isLocalReady = false;
    m_loadingMap = false;
    // A late joiner of a started match goes straight to the map. The queue is held from this callback on, so
    // that nothing the room sends meanwhile (its cached objects and calls) is handled by the lobby scene.
    if (!realtime::Network::isMasterClient() && RoomWaitingState() == static_cast<int32_t>(WaitingState::Started)) {
        realtime::Network::setMessageQueueRunning(false);
        LoadMap();
        return;
    }
    // Set before the routine starts, since the room callbacks drop everything while it is false. A
    // client that joins as master comes this way even if the room says Started, and EnterRoutine
    // then writes Waiting over it.
    m_entered = true;
    StartCoroutine(EnterRoutine());
}

engine::Routine hv_WaitingRoom::EnterRoutine() {
    co_await engine::WaitUntil([] { return realtime::Network::inRoom(); });
    if (realtime::Network::isMasterClient()) SetWaitingState(WaitingState::Waiting);
    if (HideLobbyWindows) HideLobbyWindows();
    // The side is written before the wait, so that the first list can already place the local
    // player under a team. If the property arrives later, OnPlayerPropertiesUpdate rebuilds the
    // list.
    AutoJoinToTeam();
    co_await engine::WaitForSeconds(ShowDelay);
    // During the delay the player may have left or the master may have started the match. Show
    // would then bring the screen back, or hide the loading notice that MoveToMapRoutine has put
    // up.
    if (!m_entered || m_loadingMap) co_return;
    if (auto* ui = hv_WaitingRoomUI::Instance()) ui->Show();
    Fade(0.0f, EnterFadeOut);
}

void hv_WaitingRoom::AutoJoinToTeam() { JoinToTeam(AutomaticSide(isOneTeamModeUpdate())); }

void hv_WaitingRoom::JoinToTeam(Team team) { hv_Extensions::SetPlayerTeam(realtime::Network::localPlayer(), team); }

// ---------------------------------------------------------------------------------------------- ready marks

void hv_WaitingRoom::SetLocalPlayerReady() {
    if (!realtime::Network::inRoom()) return;
    // The flag changes the button's label at once, whereas the marker in the list follows
    // readyPlayers, which changes when the event comes back through ReceiveReady.
    m_isLocalReady = !m_isLocalReady;
    const realtime::Hashtable content =
            MakeWaitingReadyContent(m_isLocalReady, realtime::Network::localPlayer().actorNumber());
    if (const auto sent = realtime::Network::RaiseEvent(PropertiesKeys::WaitingPlayerReadyEvent,
                                                        realtime::Value(content), hv_NetworkEvents::EventsAll());
        !sent)
        engine::Debug::LogWarningFormat("The ready mark was not sent: {}", sent.error().ToString());
}

void hv_WaitingRoom::OnEvent(const realtime::EventData& event) {
    if (event.code == PropertiesKeys::WaitingPlayerReadyEvent) ReceiveReady(event);
    if (event.code == PropertiesKeys::WaitingInitialSyncEvent) ReceiveReadyList(event);
}

void hv_WaitingRoom::ReceiveReady(const realtime::EventData& event) {
    const realtime::Hashtable* content = event.content.TryGet<realtime::Hashtable>();
    if (!content) return;
    const std::optional<WaitingReadyContent> ready = ReadWaitingReadyContent(*content);
    if (!ready) return;
    // The stamped sender is the player marked: a client cannot mark somebody else.
    const int32_t actor = event.senderActor;
    if (ready->actorNumber != actor)
        WarnOnce(fmt::format("Ready mark from actor {} names actor {}: taken as the sender's", actor,
                             ready->actorNumber));
    // Searching first makes repeated marks harmless. With {2, 5} known, another "ready" from 5
    // changes nothing, "not ready" from 5 leaves {2}, and a second "not ready" finds nothing to
    // erase.
    const auto it = std::find(readyPlayers.begin(), readyPlayers.end(), actor);
    if (ready->ready && it == readyPlayers.end()) readyPlayers.push_back(actor);
    if (!ready->ready && it != readyPlayers.end()) readyPlayers.erase(it);
    RefreshReadyMarks();
}

void hv_WaitingRoom::ReceiveReadyList(const realtime::EventData& event) {
    // The room test comes first because outside a room there is no master to compare the sender
    // with.
    if (!realtime::Network::inRoom() || event.senderActor != realtime::Network::room().masterClientActorNumber()) {
        WarnOnce(fmt::format("Ready list from actor {}, who is not the master, ignored", event.senderActor));
        return;
    }
    const realtime::Hashtable* content = event.content.TryGet<realtime::Hashtable>();
    if (!content) return;
    // Merged rather than replaced, so marks that arrived before the list are kept. With {3} known,
    // a list of {1, 3} gives {3, 1}.
    for (const int32_t actor : ReadWaitingInitialSyncContent(*content))
        if (!isReady(actor)) readyPlayers.push_back(actor);
    RefreshReadyMarks();
}

void hv_WaitingRoom::RefreshReadyMarks() {
    if (auto* ui = hv_WaitingRoomUI::Instance()) ui->UpdateAllPlayersStates();
}

// ---------------------------------------------------------------------------------------------- room callbacks

void hv_WaitingRoom::OnPlayerEnteredRoom(const realtime::Player& player) {
    if (!m_entered) return;
    if (auto* ui = hv_WaitingRoomUI::Instance()) {
        ui->UpdatePlayerCount();
        ui->InstancePlayerList();
    }
    if (!realtime::Network::isMasterClient()) return;
    // Brings the newcomer up to date on marks made before it entered; the others already follow
    // the individual ready events.
    const realtime::Hashtable content = MakeWaitingInitialSyncContent(readyPlayers);
    if (const auto sent =
                realtime::Network::RaiseEvent(PropertiesKeys::WaitingInitialSyncEvent, realtime::Value(content),
                                              realtime::RaiseEventOptions::ToActors({player.actorNumber}));
        !sent)
        engine::Debug::LogWarningFormat("The ready list was not sent to actor {}: {}", player.actorNumber,
                                        sent.error().ToString());
}

void hv_WaitingRoom::OnPlayerLeftRoom(const realtime::Player& player) {
    if (!m_entered) return;
    // Must happen before the rows are rebuilt, because each row reads its marker from this list.
    readyPlayers.erase(std::remove(readyPlayers.begin(), readyPlayers.end(), player.actorNumber), readyPlayers.end());
    if (auto* ui = hv_WaitingRoomUI::Instance()) {
        ui->InstancePlayerList();
        // Also refreshes the player count, which disables the start button again when too few
        // players remain.
        ui->UpdateRoomInfoUI();
    }
}

void hv_WaitingRoom::OnPlayerPropertiesUpdate(const realtime::Player&, const realtime::Hashtable&) {
    if (!m_entered) return;
    // A changed side moves the row under the other header, so the list is rebuilt whole. The ready
    // markers survive because SetInfo reads them again from readyPlayers.
    if (auto* ui = hv_WaitingRoomUI::Instance()) ui->InstancePlayerList();
}

void hv_WaitingRoom::OnMasterClientSwitched(const realtime::Player&) {
    if (!m_entered) return;
    if (auto* ui = hv_WaitingRoomUI::Instance()) {
        // Swaps the start and ready buttons if this client has gained or lost the master role; the
        // rebuilt rows then decide their master markers and kick buttons anew.
        ui->UpdateRoomInfoUI();
        ui->InstancePlayerList();
    }
}

void hv_WaitingRoom::OnRoomPropertiesUpdateFrom(const realtime::Hashtable& changed, int32_t writerActor) {
    // Once a load has begun, further updates are dropped, so MoveToMapRoutine is not started
    // twice.
    if (!m_entered || m_loadingMap) return;
    // An update without this key leaves the value empty, which differs from Started and so counts
    // as an ordinary settings change.
    const std::optional<int32_t> state = ReadInt(changed, PropertiesKeys::WaitingState, "room");
    if (state != static_cast<int32_t>(WaitingState::Started)) {
        if (auto* ui = hv_WaitingRoomUI::Instance(); ui && ui->isShown()) ui->UpdateRoomInfoUI();
        return;
    }
    // Any player can write the room's table; only the master starts the match.
    if (!realtime::Network::inRoom() || writerActor != realtime::Network::room().masterClientActorNumber()) {
        WarnOnce(fmt::format("Actor {}, who is not the master, wrote WaitingState = Started: ignored", writerActor));
        // The room would otherwise keep the rejected value, and the next client to join would read
        // Started in OnJoinedRoom and go straight to the map.
        if (realtime::Network::isMasterClient()) SetWaitingState(WaitingState::Waiting);
        return;
    }
    // Nothing the room sends from now on is handled by the lobby scene: the map's manager takes it.
    realtime::Network::setMessageQueueRunning(false);
    // Set here and not left to LoadMap, which runs only after the notice and the fade, 2.0 + 0.3 =
    // 2.3 s later. Until then it blocks a repeated start and the pending Show in EnterRoutine.
    m_loadingMap = true;
    StartCoroutine(MoveToMapRoutine());
}

engine::Routine hv_WaitingRoom::MoveToMapRoutine() {
    if (auto* ui = hv_WaitingRoomUI::Instance()) ui->ShowLoadingMap();
    co_await engine::WaitForSeconds(LoadingNoticeTime);
    Fade(1.0f, StartFadeIn);
    // Waits out the fade, so that the scene changes behind a black cover.
    co_await engine::WaitForSeconds(StartFadeIn);
    LoadMap();
}

// ---------------------------------------------------------------------------------------------- start, map

void hv_WaitingRoom::SetWaitingState(WaitingState state) {
    realtime::Hashtable properties;
    // Stored as a 32-bit integer because the readers fetch it with ReadInt and compare it with the
    // enum's number: 0 for Waiting, 1 for Started.
    properties.Set(std::string(PropertiesKeys::WaitingState), realtime::Value(static_cast<int32_t>(state)));
    SetRoomProperties(properties);
}

void hv_WaitingRoom::StartGame() {
    if (!realtime::Network::isMasterClient()) {
        engine::Debug::LogWarning("Only the master client starts the match.");
        return;
    }
    // Nothing is loaded here. The master waits for the property update like everyone else and
    // moves on in OnRoomPropertiesUpdateFrom, where it passes the writer check.
    SetWaitingState(WaitingState::Started);
}

void hv_WaitingRoom::LoadMap() {
    // Already true after a normal start, but a late joiner arrives here directly from
    // OnJoinedRoom, which has cleared it.
    m_loadingMap = true;
    const std::optional<std::string> scene =
            realtime::Network::inRoom()
                    ? ReadText(realtime::Network::room().customProperties(), PropertiesKeys::SceneNameKey, "room")
                    : std::nullopt;
    // The room names its map; only the game's own maps are loaded, or the client would hang on a held queue.
    if (!scene || !IsGameMap(*scene) || !realtime::Network::LoadLevel(*scene)) {
        // The name comes from the room's table, so it is normalised and bounded before it reaches
        // the log.
        engine::Debug::LogErrorFormat("The room's map \"{}\" is not one of this game's maps: leaving the room.",
                                      LobbyText::Normalise(scene.value_or(""), LobbyText::MaxRoomNameLength));
        m_loadingMap = false;
        // The callers in this class stopped the queue for the map. As no map follows, it has to
        // run again for the lobby scene to receive messages.
        realtime::Network::setMessageQueueRunning(true);
        (void)realtime::Network::LeaveRoom();
    }
}

// ---------------------------------------------------------------------------------------------- leaving

void hv_WaitingRoom::Leave() { StartCoroutine(LeaveRoutine()); }

engine::Routine hv_WaitingRoom::LeaveRoutine() {
    // The cover goes black before the room is left, so the change back to the lobby is hidden;
    // OnLeftRoom does the rest.
    Fade(1.0f, LeaveFadeIn);
    co_await engine::WaitForSeconds(LeaveFadeIn);
    if (const auto left = realtime::Network::LeaveRoom(); !left)
        engine::Debug::LogWarningFormat("Leaving the room failed: {}", left.error().ToString());
}

void hv_WaitingRoom::OnLeftRoom() {
    if (!m_entered) return;
    // State and screen are cleared before the hook runs, so that the lobby already sees
    // isInWaitingRoom() as false. Clearing the flag also makes later room callbacks return early.
    m_entered = false;
    m_isLocalReady = false;
    readyPlayers.clear();
    if (auto* ui = hv_WaitingRoomUI::Instance()) ui->Hide();
    // In the lobby scene the lobby takes the client back into the service's lobby and lifts the cover there.
    if (onBackInLobby) {
        onBackInLobby();
        return;
    }
    // Without the hook there are three cases: connected but outside the service's lobby joins it,
    // already inside it only logs, and disconnected only logs too. The cover is lifted in all
    // three.
    if (realtime::Network::isConnected() && !realtime::Network::inLobby()) {
        (void)realtime::Network::JoinLobby();
    } else if (realtime::Network::inLobby()) {
        engine::Debug::Log("Leave Pre Match but already connected to lobby.");
    } else {
        engine::Debug::Log("Disconnected from Pre-Match");
    }
    // Back in the lobby, the cover that went black for the leave is lifted again.
    Fade(0.0f, BackInLobbyFadeOut);
}

}  // namespace game
