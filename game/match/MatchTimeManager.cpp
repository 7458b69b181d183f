#include "game/match/MatchTimeManager.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/input/Cursor.h"
#include "game/bots/AIMananger.h"
#include "game/core/EventHandler.h"
#include "game/core/GameData.h"
#include "game/core/GameTexts.h"
#include "game/core/SceneInstance.h"
#include "game/match/GameManager.h"
#include "game/match/MatchRoom.h"
#include "game/network/Extensions.h"
#include "game/network/NetworkCallbacks.h"
#include "game/network/PropertiesKeys.h"
#include "game/ui/ModePanels.h"
#include "game/ui/UIReferences.h"
#include "realtime/scene/Network.h"

namespace game {

namespace {

bool UseCountDown() {
    const hv_GameData* data = hv_GameData::Instance();
    return data ? data->useCountDownOnStart : false;
}

int CountDownTime() {
    const hv_GameData* data = hv_GameData::Instance();
    return data ? data->CountDownTime : 5;
}

void SetMatchState(MatchState state) {
    if (auto* manager = hv_GameManager::Instance()) manager->SetGameState(state);
}

}  // namespace

hv_MatchTimeManager* hv_MatchTimeManager::Instance() { return SceneInstance<hv_MatchTimeManager>(); }

double hv_MatchTimeManager::SharedNow() { return static_cast<double>(static_cast<float>(realtime::Network::time())); }

std::string hv_MatchTimeManager::FormatTime(float seconds) {
    const double t = std::ceil(static_cast<double>(seconds));
    const int secs = static_cast<int>(std::floor(std::fmod(t, 60.0)));
    const int minutes = static_cast<int>(std::floor(std::fmod(t / 60.0, 60.0)));
    return fmt::format("{:02}:{:02}", minutes, secs);
}

void hv_MatchTimeManager::Awake() {
    if (!isConnected()) {
        m_inert = true;
        const hv_GameData* data = hv_GameData::Instance();
        engine::SceneManager::LoadScene(data ? data->MainMenuScene : std::string("MainMenu"));
        return;
    }
    RegisterRpc("RpcCountDown", &hv_MatchTimeManager::RpcCountDown);
    RegisterRpc("RpcStartTime", &hv_MatchTimeManager::RpcStartTime);
    DefineInvokable("SetCountDown", [this] { SetCountDown(); });
    DefineInvokable("FinalCountdown", [this] { FinalCountdown(); });
    DefineInvokable("StartTime", [this] { StartTime(); });
    Pause = false;
}

void hv_MatchTimeManager::OnEnable() {
    m_masterSub = hv_NetworkCallbacks::MasterClientSwitched().Add(
            *this, [this](const realtime::Player& p) { OnMasterClientSwitch(p); });
    m_propsSub = hv_NetworkCallbacks::RoomPropertiesUpdate().Add(
            *this, [this](const realtime::Hashtable& changed) { OnRoomProperties(changed); });
}

void hv_MatchTimeManager::OnDisable() {
    hv_NetworkCallbacks::MasterClientSwitched().Remove(m_masterSub);
    hv_NetworkCallbacks::RoomPropertiesUpdate().Remove(m_propsSub);
}

void hv_MatchTimeManager::Start() {
    if (m_inert || !isConnected()) return;
    if (!realtime::Network::isMasterClient()) {
        RemoteInit();
        return;
    }
    // The founding master starts the clock. A client that became the master while it loaded the map finds the
    // room's timer state and takes the running match over instead of restarting it for everyone.
    if (!RoomInt(PropertiesKeys::TimeState)) {
        Init();
        return;
    }
    RemoteInit();
    if (TimeState == RoomTimeState::Countdown) StartCountDown();
}

void hv_MatchTimeManager::Init() {
    auto* manager = hv_GameManager::Instance();
    if (manager && manager->GameMatchState == MatchState::Waiting) {
        if (auto* ui = hv_UIReferences::Instance())
            ui->SetWaitingPlayersText(fmt::format(fmt::runtime(hv_GameTexts::WaitingPlayers),
                                                  realtime::Network::room().playerCount(),
                                                  manager->WaitingPlayersAmount),
                                      true);
        return;
    }
    if (UseCountDown()) {
        StartCountDown();
    } else {
        SetTimeState(RoomTimeState::Started, true);
        GetTime(true);
    }
}

void hv_MatchTimeManager::RemoteInit() {
    if (auto state = RoomInt(PropertiesKeys::TimeState)) {
        TimeState = static_cast<RoomTimeState>(*state);
        if (TimeState == RoomTimeState::Started) GetTime(false);
    }
    SetTimeState(TimeState, false);
    if (TimeState == RoomTimeState::Started && !isFinish && !m_awaitingReference) JoinEndedRound();
}

void hv_MatchTimeManager::JoinEndedRound() {
    if (!RoomRoundEnded()) return;  // the round that "RoomTime" started still runs
    const double ended = *RoomFloat(PropertiesKeys::RoundEndKey);
    // The room is in its end countdown (or past it, waiting for the master's next round): count down the rest.
    const double left = EndCountdownSeconds - (SharedNow() - ended);
    m_countdown = std::clamp(static_cast<int>(std::ceil(left)), 1, EndCountdownSeconds);
    FinishRound();
}

void hv_MatchTimeManager::GetTime(bool ResetReference) { TakeTime(ResetReference, true); }

void hv_MatchTimeManager::TakeTime(bool resetReference, bool markPlaying) {
    if (auto duration = RoomInt(PropertiesKeys::TimeRoomKey)) RoundDuration = *duration;
    if (resetReference && realtime::Network::isMasterClient()) {
        m_Reference = SharedNow();
        SetRoomProperties({{std::string(StartTimeKey), realtime::Value(static_cast<float>(m_Reference))}});
    } else if (auto start = RoomFloat(StartTimeKey)) {
        m_Reference = *start;
    }
    if (!Initialized && markPlaying) SetMatchState(MatchState::Playing);
    Initialized = true;
}

void hv_MatchTimeManager::SetTimeState(RoomTimeState state, bool sync) {
    if (sync && realtime::Network::isMasterClient())
        SetRoomProperties({{std::string(PropertiesKeys::TimeState), realtime::Value(static_cast<int32_t>(state))}});
    TimeState = state;
    if (state == RoomTimeState::Started) hv_EventHandler::CallOnMatchStart();
}

void hv_MatchTimeManager::StartCountDown() {
    if (!realtime::Network::isMasterClient()) return;
    countDown = CountDownTime();
    SetTimeState(RoomTimeState::Countdown, true);
    CancelInvoke("SetCountDown");
    InvokeRepeating("SetCountDown", 1.0f, 1.0f);
}

void hv_MatchTimeManager::SetCountDown() {
    countDown -= 1;
    if (auto* view = networkView())
        view->RPC("RpcCountDown", realtime::RpcTarget::All, static_cast<int32_t>(countDown));
}

void hv_MatchTimeManager::RpcCountDown(int32_t count) {
    const bool master = realtime::Network::isMasterClient();
    if (!master) countDown = count;
    if (countDown < 1) {
        if (auto duration = RoomInt(PropertiesKeys::TimeRoomKey)) RoundDuration = *duration;
        m_Reference = SharedNow();
        if (master) {
            CancelInvoke("SetCountDown");
            SetRoomProperties({{std::string(StartTimeKey), realtime::Value(static_cast<float>(m_Reference))}});
            SetTimeState(RoomTimeState::Started, true);
            // The clock really starts now, whichever path led here.
            SetMatchState(MatchState::Playing);
        } else {
            TakeTime(false, false);
            SetTimeState(RoomTimeState::Started, false);
        }
        if (!Initialized) SetMatchState(MatchState::Playing);
        Initialized = true;
        Pause = false;
    } else if (!master) {
        // Followed here so that this client restarts the countdown if it becomes the master during it.
        TimeState = RoomTimeState::Countdown;
    }
    if (auto* ui = hv_UIReferences::Instance()) ui->SetStartCount(countDown);
}

void hv_MatchTimeManager::InitAfterWait() {
    // The clock is taken for the room now; the match state turns Playing when the round really starts.
    TakeTime(true, false);
    if (auto* view = networkView())
        view->RPC("RpcStartTime", realtime::RpcTarget::AllBuffered, static_cast<int32_t>(3));
}

void hv_MatchTimeManager::RpcStartTime(int32_t wait) {
    // A client without a side still takes the clock (StartTime skips only its spawn).
    SetTimeState(RoomTimeState::Started, realtime::Network::isMasterClient());
    if (auto* ui = hv_UIReferences::Instance()) ui->SetWaitingPlayersText("STARTING MATCH...", true);
    Invoke("StartTime", static_cast<float>(wait));
}

void hv_MatchTimeManager::StartTime() {
    if (UseCountDown()) {
        StartCountDown();
    } else {
        TakeTime(false, false);
        SetMatchState(MatchState::Playing);
    }
    Pause = false;
    if (auto* ui = hv_UIReferences::Instance()) ui->SetWaitingPlayersText("", false);
    const Team team = hv_Extensions::GetPlayerTeam(realtime::Network::localPlayer());
    if (team == Team::None) return;
    if (auto* manager = hv_GameManager::Instance()) manager->SpawnPlayer(team);
}

void hv_MatchTimeManager::FixedUpdate() {
    if (!Initialized || Pause || isFinish || m_awaitingReference) return;
    const double remaining = RoundDuration - (SharedNow() - m_Reference);
    if (remaining > 0.0001) {
        CurrentTime = static_cast<float>(remaining);
        if (remaining <= CloseRoomSeconds && !roomClose && realtime::Network::isMasterClient()) {
            roomClose = true;
            SetRoomAvailable(false);
        }
        return;
    }
    if (engine::Time::timeSinceLevelLoad() > LoadGraceSeconds) {
        CurrentTime = 0.0f;
        FinishRound();
        return;
    }
    // Just loaded: the start instant may not match this client's clock yet; refresh instead of ending.
    if (realtime::Network::isMasterClient()) {
        m_Reference = SharedNow();
        SetRoomProperties({{std::string(StartTimeKey), realtime::Value(static_cast<float>(m_Reference))}});
    } else if (auto start = RoomFloat(StartTimeKey)) {
        m_Reference = *start;
    }
}

void hv_MatchTimeManager::Update() {
    if (CurrentTime == 0.0f) return;
    if (auto* ui = hv_UIReferences::Instance()) ui->SetTimeText(FormatTime(CurrentTime));
}

void hv_MatchTimeManager::FinishRound() {
    // Between rounds nothing is left to end: goal checks that run on the reset's echoes are not a round's end.
    if (!isConnected() || m_awaitingReference) return;
    hv_EventHandler::OnRoundEndEvent();
    if (isFinish) return;
    isFinish = true;
    m_endedReference = m_Reference;
    ++m_roundsFinished;
    if (realtime::Network::isMasterClient() && !RoomRoundEnded()) PublishRoundEnd(SharedNow());
    auto* manager = hv_GameManager::Instance();
    if (manager) manager->OnGameTimeFinish(roundStyle == RoundStyle::OneMacht);
    if (roundStyle == RoundStyle::OneMacht)
        if (auto* results = hv_GameFinish::Instance()) results->CollectData();
    auto* ui = hv_UIReferences::Instance();
    if (ui) ui->SetCountDown(m_countdown);
    CancelInvoke("FinalCountdown");
    InvokeRepeating("FinalCountdown", 1.0f, 1.0f);
    if (ui) ui->ShowCrosshair(false);
    SetMatchState(MatchState::Finishing);
}

void hv_MatchTimeManager::FinalCountdown() {
    m_countdown -= 1;
    if (auto* ui = hv_UIReferences::Instance()) ui->SetCountDown(m_countdown);
    if (m_countdown <= 0) {
        CancelInvoke("FinalCountdown");
        FinishGame();
        m_countdown = EndCountdownSeconds;
    }
}

void hv_MatchTimeManager::FinishGame() {
    engine::Cursor::setLockState(engine::CursorLockMode::None);
    if (roundStyle == RoundStyle::OneMacht) {
        if (auto* results = hv_GameFinish::Instance()) results->Show();
        m_matchOver = true;
        return;
    }
    // Bots' counters are zeroed here on every client, before the round's reset writes can reach a goal check.
    if (auto* bots = hv_AIMananger::Instance()) bots->ResetBotsScores();
    ResetRoom();
    isFinish = false;
    roomClose = false;  // the master closes the room again in the new round's last seconds
    auto* manager = hv_GameManager::Instance();
    if (manager) {
        manager->GameFinish = false;
        manager->DestroyPlayer(true);
    }
    if (auto* ui = hv_UIReferences::Instance()) {
        ui->ResetRound();
        ui->OnKillCam(false, "", 0);
    }
    m_countdown = EndCountdownSeconds;
    if (realtime::Network::isMasterClient()) {
        StartNextRound();
        return;
    }
    TakeTime(false, false);
    // A client that still holds the ended round's start instant waits for the master's new one.
    m_awaitingReference = m_Reference == m_endedReference;
}

void hv_MatchTimeManager::StartNextRound() {
    // Every counter is zero on every client before the new start instant arrives there (one ordered stream
    // from the master), so no goal check of the new round sees the last round's scores.
    ResetScoresOfEveryone();
    TakeTime(true, false);
    m_awaitingReference = false;
    SetRoomAvailable(true);
    SetMatchState(MatchState::Playing);
}

void hv_MatchTimeManager::StartNewRoundAndKeepData() {
    if (!UseCountDown()) {
        GetTime(true);
        Pause = false;
    } else {
        StartCountDown();
    }
    isFinish = false;
    engine::Cursor::setLockState(engine::CursorLockMode::None);
    const Team team = hv_Extensions::GetPlayerTeam(realtime::Network::localPlayer());
    if (auto* manager = hv_GameManager::Instance()) manager->SpawnPlayer(team);
}

void hv_MatchTimeManager::RestartTime() {
    if (auto duration = RoomInt(PropertiesKeys::TimeRoomKey)) RoundDuration = *duration;
    m_Reference = SharedNow();
    if (realtime::Network::isMasterClient())
        SetRoomProperties({{std::string(StartTimeKey), realtime::Value(static_cast<float>(m_Reference))}});
}

void hv_MatchTimeManager::OnMasterClientSwitch(const realtime::Player& newMaster) {
    if (!newMaster.isLocal) return;
    // Restarted from the full count; the room's state counts too, for a client that joined during it.
    const bool roomCountdown = RoomInt(PropertiesKeys::TimeState) == static_cast<int32_t>(RoomTimeState::Countdown);
    if (TimeState == RoomTimeState::Countdown || (!Initialized && roomCountdown)) {
        StartCountDown();
        return;
    }
    // This client's end countdown ran out while the old master was still there, but the old master never
    // started the next round: start it now.
    if (m_awaitingReference) {
        StartNextRound();
        return;
    }
    // In the end countdown: this client's FinishGame starts the next round. Late joiners learn the phase from
    // the round's end instant, which the old master may not have written.
    if (isFinish && !m_matchOver && !RoomRoundEnded())
        PublishRoundEnd(SharedNow() - (EndCountdownSeconds - m_countdown));
    // Playing: the start instant is in the room; closing the room in the last seconds is this client's duty now.
}

void hv_MatchTimeManager::OnRoomProperties(const realtime::Hashtable& changed) {
    if (realtime::Network::isMasterClient()) return;
    if (changed.Contains(std::string(PropertiesKeys::TimeState))) {
        const auto state = RoomInt(PropertiesKeys::TimeState);
        // A client that started before the master took the clock takes it when the master publishes it.
        if (state == static_cast<int32_t>(RoomTimeState::Started) && !Initialized && hasStarted())
            RemoteInit();
        else if (state == static_cast<int32_t>(RoomTimeState::Countdown))
            TimeState = RoomTimeState::Countdown;
    }
    if (changed.Contains(std::string(StartTimeKey))) {
        if (auto start = RoomFloat(StartTimeKey)) {
            m_Reference = *start;
            if (m_awaitingReference && *start != m_endedReference) m_awaitingReference = false;
        }
    }
}

namespace {

realtime::Hashtable ZeroCounters() {
    return {{std::string(PropertiesKeys::KillsKey), realtime::Value(int32_t{0})},
            {std::string(PropertiesKeys::DeathsKey), realtime::Value(int32_t{0})},
            {std::string(PropertiesKeys::ScoreKey), realtime::Value(int32_t{0})}};
}

}  // namespace

void hv_MatchTimeManager::ResetRoom() {
    if (realtime::Network::isMasterClient()) return;  // the master resets everyone when it starts the next round
    SetLocalPlayerProperties(ZeroCounters());
}

void hv_MatchTimeManager::ResetScoresOfEveryone() {
    SetRoomProperties({{std::string(PropertiesKeys::Team1Score), realtime::Value(int32_t{0})},
                       {std::string(PropertiesKeys::Team2Score), realtime::Value(int32_t{0})}});
    for (const realtime::NetworkPlayer& player : realtime::Network::playerList())
        SetPlayerProperties(player.actorNumber(), ZeroCounters());
}

bool hv_MatchTimeManager::RoomRoundEnded() const {
    const std::optional<double> ended = RoomFloat(PropertiesKeys::RoundEndKey);
    return ended && *ended >= m_Reference;
}

void hv_MatchTimeManager::PublishRoundEnd(double endedAt) {
    SetRoomProperties({{std::string(PropertiesKeys::RoundEndKey), realtime::Value(static_cast<float>(endedAt))}});
}

void hv_MatchTimeManager::SetRoomAvailable(bool available) {
    if (!realtime::Network::inRoom()) return;
    if (!realtime::Network::client().SetRoomOpen(available).ok() ||
        !realtime::Network::client().SetRoomVisible(available).ok())
        engine::Debug::LogWarning("The room's open and visible flags were not sent.");
}

}  // namespace game
