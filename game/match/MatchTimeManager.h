#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "game/core/Enums.h"
#include "game/core/Multicast.h"
#include "game/network/NetworkHelper.h"
#include "realtime/client/ClientTypes.h"

namespace game {

/// The match clock of a map scene. The master writes the round's start instant ("RoomTime", shared clock
/// seconds as float32) and the timer state ("rTs"); every client computes the remaining time itself from the
/// round length "rTr" in each physics step. Runs the start countdown, closes the room in the last 30 seconds of
/// every round, ends the round, runs the end countdown and then shows the results (one match) or resets for a
/// new round. The master drives the transition: it writes the round's end instant ("rRe"), then at the end of
/// its countdown zeroes every counter and writes the new start instant; the others play on when that arrives.
/// Late joiners and a new master take over whatever phase the room is in.
class hv_MatchTimeManager : public hv_NetworkHelper {
public:
    static hv_MatchTimeManager* Instance();

    static constexpr std::string_view StartTimeKey = "RoomTime";
    /// A round is never ended by time this soon after the scene loaded, s.
    static constexpr double LoadGraceSeconds = 7.0;
    /// The master closes and hides the room with this little time left, s.
    static constexpr float CloseRoomSeconds = 30.0f;
    static constexpr int EndCountdownSeconds = 10;

    RoundStyle roundStyle = RoundStyle::Rounds;
    RoomTimeState TimeState = RoomTimeState::None;
    int RoundDuration = 0;
    float CurrentTime = 0.0f;
    bool isFinish = false;
    bool roomClose = false;
    bool Initialized = false;
    bool Pause = false;
    int countDown = 5;

    /// Start instant of the current round on the shared clock, s.
    double reference() const { return m_Reference; }
    /// The end countdown value.
    int endCountdown() const { return m_countdown; }
    /// Rounds ended in this scene (the headless runner and tests read it).
    int roundsFinished() const { return m_roundsFinished; }
    /// The one-match results screen has been shown.
    bool matchOver() const { return m_matchOver; }
    /// A non-master waits for the new round's start instant before it counts again.
    bool awaitingNewReference() const { return m_awaitingReference; }

    void Init();
    void RemoteInit();
    void GetTime(bool ResetReference);
    void SetTimeState(RoomTimeState state, bool sync);
    void StartCountDown();
    void SetCountDown();
    void RpcCountDown(int32_t count);
    void InitAfterWait();
    void RpcStartTime(int32_t wait);
    void StartTime();
    void FinishRound();
    void FinalCountdown();
    void FinishGame();
    void StartNewRoundAndKeepData();
    void RestartTime();
    void OnMasterClientSwitch(const realtime::Player& newMaster);
    /// "{0:00}:{1:00}" of the remaining time rounded up to a whole second (hours wrap).
    static std::string FormatTime(float seconds);

protected:
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void TakeTime(bool resetReference, bool markPlaying);
    void OnRoomProperties(const realtime::Hashtable& changed);
    /// Zeroes the local player's counters (a non-master's part of the reset between rounds).
    void ResetRoom();
    /// Master: zeroes the team scores and every player's counters.
    void ResetScoresOfEveryone();
    /// Master: resets the scores, then writes the new round's start instant, opens the room and plays.
    void StartNextRound();
    /// Master: writes the instant the round ended (shared clock s), for clients that join before the next round.
    void PublishRoundEnd(double endedAt);
    /// The room holds an end instant of the round that the held start instant began (its end countdown runs,
    /// or the next round has not started yet).
    bool RoomRoundEnded() const;
    /// A client that joins during the end countdown takes it over (from the room's round end instant).
    void JoinEndedRound();
    void SetRoomAvailable(bool available);
    /// The shared clock now, as the float32 the room stores.
    static double SharedNow();

    double m_Reference = 0.0;
    int m_countdown = EndCountdownSeconds;
    bool m_inert = false;
    bool m_awaitingReference = false;
    double m_endedReference = 0.0;
    int m_roundsFinished = 0;
    bool m_matchOver = false;
    SubscriptionId m_masterSub = 0, m_propsSub = 0;
};

}  // namespace game
