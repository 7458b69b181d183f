/*
 * Keeps one flag in step across all clients. A touch, a lost carrier, the return clock or a
 * capture only sends a remote call; the carrier and State change when that call comes back and is
 * applied. In between, LateUpdate lets each client move the flag along with its own copy of the
 * carrier. A player's own client sends that player's pick-ups and captures, while the master sends
 * those of bots as well as drops, returns and the snapshot a new master writes.
 */
#include "game/match/FlagPoint.h"

#include <fmt/format.h>

#include "engine/Engine.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "game/bots/AIShooterAgent.h"
#include "game/core/EventHandler.h"
#include "game/core/GameTexts.h"
#include "game/match/CaptureOfFlag.h"
#include "game/match/GameManager.h"
#include "game/match/MatchTimeManager.h"
#include "game/network/Extensions.h"
#include "game/network/NetworkCallbacks.h"
#include "game/player/KillFeed.h"
#include "game/player/PlayerHealthManager.h"
#include "game/player/PlayerSettings.h"
#include "game/ui/UIReferences.h"
#include "realtime/scene/Network.h"

namespace game {

std::string_view ToString(FlagState state) {
    switch (state) {
    case FlagState::InHome: return "InHome";
    case FlagState::PickUp: return "PickUp";
    case FlagState::Captured: return "Captured";
    case FlagState::Dropped: return "Dropped";
    }
    return "?";
}

namespace {

constexpr std::string_view ChangeStateCall = "OnChangeFlagState";
constexpr std::string_view ChangeBotStateCall = "OnChangeBotFlagState";
constexpr std::string_view DropCall = "OnDropFlag";
constexpr std::string_view SnapshotCall = "OnFlagSnapshot";
// Every flag call, the sender's own included, is applied when the server's echo arrives: all clients apply them
// in the server's one order, so two pick-ups that cross give the flag to the same player everywhere.
constexpr realtime::RpcTarget FlagCallTarget = realtime::RpcTarget::AllBufferedViaServer;

/// The newest live body of a player (a respawn may leave the old one for the rest of the frame).
hv_PlayerSettings* BodyOf(realtime::NetworkPlayer player) {
    hv_PlayerSettings* found = nullptr;
    for (hv_PlayerSettings* settings : engine::FindObjectsOfType<hv_PlayerSettings>()) {
        realtime::NetworkView* view = settings->View();
        if (!view || settings->isDestroying() || view->ownerActorNumber() != player.actorNumber()) continue;
        // The higher view id wins whatever the search order: of two bodies with views 1003 and
        // 1007, the second is returned.
        if (!found || view->viewID() > found->View()->viewID()) found = settings;
    }
    return found;
}

float HealthOf(const hv_PlayerSettings& body) {
    const auto* health = body.gameObject().GetComponentInChildren<hv_PlayerHealthManager>(true);
    // A body without a health component counts as alive, with 100.
    return health ? health->health : 100.0f;
}

}  // namespace

// ---- Queries ----

bool hv_FlagPoint::IsHome() const { return (transform().position() - m_HomePosition).sqrMagnitude() < 1e-10f; }

bool hv_FlagPoint::CanBePickedUpBy(Team carrierTeam) const {
    // At home only an enemy may take the flag. Away from home its own team may touch it too, which
    // OnPickup turns into a return.
    if (IsHome()) return carrierTeam != team;
    return !m_carried;
}

bool hv_FlagPoint::CanBePickedUpBy(const hv_PlayerSettings& player) const { return CanBePickedUpBy(player.m_Team); }

engine::Transform* hv_FlagPoint::Carrier() const {
    // A body that is gone or being destroyed gives null while m_carried stays true; HandleFlagDrop
    // recognises a lost carrier by that difference.
    if (auto* player = m_CarryingPlayer.get(); player && !player->isDestroying()) return &player->transform();
    if (auto* bot = m_CarryingBot.get(); bot && !bot->isDestroying() && !bot->death) return &bot->transform();
    return nullptr;
}

Team hv_FlagPoint::CarrierTeam() const {
    if (auto* player = m_CarryingPlayer.get()) return player->m_Team;
    if (auto* bot = m_CarryingBot.get()) return bot->AITeam;
    return Team::None;
}

bool hv_FlagPoint::CarrierDead() const {
    if (auto* player = m_CarryingPlayer.get()) return HealthOf(*player) <= 0.0f;
    if (auto* bot = m_CarryingBot.get()) return bot->death || bot->Health() <= 0;
    // With no body left to ask, the answer is true, so callers treat a vanished carrier like a
    // dead one.
    return true;
}

engine::Vector3 hv_FlagPoint::CarrierPoint() const {
    if (auto* player = m_CarryingPlayer.get()) {
        if (auto* point = player->FlagPosition.get()) return point->position();
        return player->transform().position();
    }
    if (auto* bot = m_CarryingBot.get())
        return bot->transform().position() + engine::Vector3(0.0f, BotCarryHeight, 0.0f);
    return transform().position();
}

bool hv_FlagPoint::RoundRunning() {
    // A missing timer or manager does not stop play; only a finished timer, one that awaits a new
    // reference, or a match in Finishing does.
    if (auto* timer = hv_MatchTimeManager::Instance(); timer && (timer->isFinish || timer->awaitingNewReference()))
        return false;
    auto* manager = hv_GameManager::Instance();
    return !manager || manager->GameMatchState != MatchState::Finishing;
}

// ---- Life cycle ----

void hv_FlagPoint::Awake() {
    RegisterRpc(ChangeStateCall, &hv_FlagPoint::OnChangeFlagState);
    RegisterRpc(ChangeBotStateCall, &hv_FlagPoint::OnChangeBotFlagState);
    RegisterRpc(DropCall, &hv_FlagPoint::OnDropFlag);
    RegisterRpc(SnapshotCall, &hv_FlagPoint::OnFlagSnapshot);
    // The position at creation becomes home, and IsHome, returns and captures all use it, so the
    // flag must stand in its place before Awake runs.
    m_HomePosition = transform().position();
    IconColor = hv_Extensions::GetTeamColor(team, 1.0f);
    // Idle until a drop is applied: a client that becomes the master later never sends a flag home that it
    // has not seen dropped (a carried one included).
    m_ReturnTimer = IdleTimer;
}

void hv_FlagPoint::OnEnable() {
    m_roundEndSub = hv_EventHandler::OnRoundEnd().Add(*this, [this] { OnRoundEnd(); });
    m_masterSub = hv_NetworkCallbacks::MasterClientSwitched().Add(
            *this, [this](const realtime::Player& p) { OnMasterSwitched(p); });
}

void hv_FlagPoint::OnDisable() {
    // Removing what OnEnable added keeps a flag that is disabled and enabled again from handling
    // each event twice.
    hv_EventHandler::OnRoundEnd().Remove(m_roundEndSub);
    hv_NetworkCallbacks::MasterClientSwitched().Remove(m_masterSub);
}

void hv_FlagPoint::LateUpdate() {
    // The order matters: the flag is moved before its distance to the other flag is measured and
    // before the icon is placed, so both use this frame's position.
    HandleFlagDrop();
    UpdatePosition();
    HandleFlagCapture();
    UpdateReturnTimer();
    UpdateIcon();
}

void hv_FlagPoint::UpdateIcon() {
    iconVisible = false;
    auto* manager = hv_GameManager::Instance();
    engine::Camera* camera = manager ? manager->CameraRendered() : nullptr;
    engine::Transform* target = IconTarget.get();
    if (camera && target) {
        const engine::Vector3 screen = camera->WorldToScreenPoint(target->position());
        // A point with no positive depth is not in front of the camera, so its projection is not
        // used and the icon stays hidden.
        if (screen.z > 0.0f) {
            // The height is subtracted because screen points count up from the bottom and the
            // rectangle counts down from the top. On a screen 1080 high, the point (400, 300) with
            // the default icon size gives left 395, top 773, width 20 and height 20.
            iconRect =
                    engine::Vector4(screen.x - 5.0f, (static_cast<float>(engine::Screen::height()) - screen.y) - 7.0f,
                                    IconSize.x + 13.0f, IconSize.y + 13.0f);
            iconVisible = true;
        }
    }
    // The hub is told on hidden frames as well, otherwise the last icon would stay on screen.
    if (hv_UIReferences* hub = hv_UIReferences::Instance())
        hub->SetFlagIcon(team == Team::Team2 ? 1 : 0, iconRect, IconColor, iconVisible);
}

void hv_FlagPoint::HandleFlagDrop() {
    // m_dropSent stops the master from sending another drop each frame while the first is under
    // way; ClearCarrier resets it.
    if (!m_carried || m_dropSent) return;
    // A carrier who died, or whose body went away (left the room, respawned, removed between rounds), leaves
    // the flag where it is; the master drops it there, for everyone and for later joiners alike.
    if (Carrier() && !CarrierDead()) return;
    if (!realtime::Network::isMasterClient()) return;
    m_dropSent = true;
    DropFlag();
}

void hv_FlagPoint::UpdatePosition() {
    // No position is sent while the flag is carried, since each client follows its own copy of the
    // body. Once the carrier is dead the flag stays put until the drop call gives everyone the
    // same place.
    if (m_carried && Carrier() && !CarrierDead()) transform().setPosition(CarrierPoint());
}

void hv_FlagPoint::HandleFlagCapture() {
    if (!m_carried || m_captureSent || !Carrier() || CarrierDead() || !RoundRunning()) return;
    const bool byBot = m_CarryingBot.get() != nullptr;
    // One client alone reports a capture: the master for a bot, the owner of the body for a
    // player. Otherwise each client that sees the flag arrive would send it.
    if (byBot) {
        if (!realtime::Network::isMasterClient()) return;
    } else {
        realtime::NetworkView* view = m_CarryingPlayer->View();
        if (!view || view->ownerActorNumber() != realtime::Network::localPlayer().actorNumber()) return;
    }
    auto* rules = hv_CaptureOfFlag::Instance();
    // The carrier belongs to the side opposite this flag, so whoever holds Team2's flag must bring
    // it to Team1's flag, and that one must be at home.
    hv_FlagPoint* own = rules ? rules->GetFlag(hv_CaptureOfFlag::GetOppositeTeam(team)) : nullptr;
    if (!own || own == this || !own->IsHome()) return;
    if (engine::Vector3::Distance(transform().position(), own->transform().position()) >= CaptureDistance) return;
    m_captureSent = true;  // until the capture comes back from the server
    if (byBot) {
        if (auto* view = networkView(); view && m_CarryingBot->networkView())
            view->RPC(ChangeBotStateCall, FlagCallTarget, static_cast<int32_t>(FlagState::Captured),
                      m_CarryingBot->networkView()->viewID());
        return;
    }
    SendState(FlagState::Captured);
}

void hv_FlagPoint::UpdateReturnTimer() {
    // The exact comparison works because a running clock is set to IdleTimer as soon as it reaches
    // zero or less, so the idle value is only ever assigned and not counted down to. With a
    // ReturnTime of 0, the master sends the flag home on the first update after the drop.
    if (!realtime::Network::isMasterClient() || m_ReturnTimer == IdleTimer) return;
    m_ReturnTimer -= engine::Time::deltaTime();
    if (m_ReturnTimer > 0.0f) return;
    m_ReturnTimer = IdleTimer;
    ReturnFlag();
}

void hv_FlagPoint::OnRoundEnd() {
    // Every round starts with both flags at home and no carrier.
    if (realtime::Network::isMasterClient() && (m_carried || !IsHome())) ReturnFlag();
}

void hv_FlagPoint::OnMasterSwitched(const realtime::Player& newMaster) {
    if (!newMaster.isLocal) return;
    // The room dropped the old master's buffered drops and returns when it left, so the buffer would replay a
    // different flag to later joiners: it is written afresh from this client's state.
    realtime::NetworkView* view = networkView();
    if (!view) return;
    // The buffer is cleared before the snapshot is sent; the other way round, the snapshot itself
    // would be removed.
    realtime::Network::RemoveRPCs(*view);
    // A view id of 0 tells the receivers that nobody carries the flag.
    int32_t carrierView = 0;
    if (engine::Transform* carrier = m_carried ? Carrier() : nullptr)
        if (realtime::NetworkView* cv = GetNetworkView(carrier->gameObject())) carrierView = cv->viewID();
    view->RPC(SnapshotCall, FlagCallTarget, static_cast<int32_t>(State), transform().position(), carrierView);
}

// ---- Touching ----

void hv_FlagPoint::OnTriggerEnter(engine::Collider& other) {
    if (!RoundRunning()) return;
    if (other.gameObject().tag() == hv_PlayerSettings::LocalTag) {
        auto* player = other.gameObject().GetComponentInParent<hv_PlayerSettings>();
        // A touch is only a request. OnPickup repeats the team test when the call is applied,
        // because the flag may have changed hands or gone home in the meantime.
        if (!player || !player->isLocal() || HealthOf(*player) <= 0.0f || !CanBePickedUpBy(*player)) return;
        SendState(FlagState::PickUp);
        return;
    }
    if (other.gameObject().tag() == "AI" && realtime::Network::isMasterClient())
        if (auto* bot = other.gameObject().GetComponentInParent<hv_AIShooterAgent>()) TouchedByBot(*bot);
}

void hv_FlagPoint::TouchedByBot(hv_AIShooterAgent& bot) {
    // These checks are repeated because the method is public and can be called without passing
    // through OnTriggerEnter.
    if (!realtime::Network::isMasterClient() || !RoundRunning() || bot.death || bot.Health() <= 0) return;
    if (!CanBePickedUpBy(bot.AITeam)) return;
    realtime::NetworkView* botView = bot.networkView();
    if (auto* view = networkView(); view && botView)
        view->RPC(ChangeBotStateCall, FlagCallTarget, static_cast<int32_t>(FlagState::PickUp), botView->viewID());
}

// ---- Sending ----

void hv_FlagPoint::SendState(FlagState state) {
    if (auto* view = networkView())
        view->RPC(ChangeStateCall, FlagCallTarget, static_cast<int32_t>(state));
    else
        engine::Debug::LogError("The flag has no networked view: flag state not sent.");
}

void hv_FlagPoint::ReturnFlag() {
    // Nothing moves yet: OnReturn puts the flag home when the call comes back, here as on the
    // other clients.
    if (realtime::Network::isMasterClient()) SendState(FlagState::InHome);
}

void hv_FlagPoint::DropFlag() {
    if (!realtime::Network::isMasterClient()) return;
    // The master's position travels with the call, so the flag lands in one place even where the
    // carrier's body stood elsewhere on another client.
    if (auto* view = networkView()) view->RPC(DropCall, FlagCallTarget, transform().position());
}

// ---- Applying ----

void hv_FlagPoint::OnChangeFlagState(int32_t newState, const realtime::MessageInfo& info) {
    // Dropped is refused as well, since a drop needs a position and has its own call.
    if (newState < 0 || newState > static_cast<int32_t>(FlagState::Captured)) {
        engine::Debug::LogWarningFormat("Flag state {} ignored.", newState);
        return;
    }
    const auto state = static_cast<FlagState>(newState);
    switch (state) {
    case FlagState::InHome: OnReturn(); break;
    case FlagState::PickUp: {
        hv_PlayerSettings* body = BodyOf(info.sender);
        OnPickup(body ? &body->transform() : nullptr, info.sender);
        break;
    }
    case FlagState::Captured: {
        // Only the carrier's own client scores with this flag.
        realtime::NetworkView* view = m_CarryingPlayer ? m_CarryingPlayer->View() : nullptr;
        // The test uses the carrier at the time of applying. If a return was applied while the
        // capture was under way, the carrier is already cleared and the capture is ignored.
        if (!m_carried || !view || view->ownerActorNumber() != info.sender.actorNumber()) {
            engine::Debug::LogWarningFormat("Capture of the {} flag by actor {} ignored: not its carrier.",
                                            ToString(team), info.sender.actorNumber());
            return;
        }
        OnCapture(info.sender, false);
        break;
    }
    case FlagState::Dropped: break;
    }
}

void hv_FlagPoint::OnChangeBotFlagState(int32_t newState, int32_t botView, const realtime::MessageInfo& info) {
    if (info.sender.actorNumber() != realtime::Network::masterClient().actorNumber()) {
        engine::Debug::LogWarningFormat("Bot flag state from actor {} ignored: not the master.",
                                        info.sender.actorNumber());
        return;
    }
    engine::GameObject* root = FindPlayerRoot(botView);
    auto* bot = root ? root->GetComponent<hv_AIShooterAgent>() : nullptr;
    if (newState == static_cast<int32_t>(FlagState::PickUp)) {
        if (bot) OnPickup(&bot->transform(), info.sender);
        return;
    }
    // The bot named in the call must still be the carrier; other state values are ignored.
    if (newState == static_cast<int32_t>(FlagState::Captured) && bot && m_carried && m_CarryingBot.get() == bot)
        OnCapture(info.sender, true);
}

void hv_FlagPoint::ClearCarrier() {
    m_CarryingPlayer.reset();
    m_CarryingBot.reset();
    m_carried = false;
    // Resetting both marks lets HandleFlagDrop and HandleFlagCapture send again for the next
    // carrier.
    m_dropSent = false;
    m_captureSent = false;
}

void hv_FlagPoint::OnReturn() {
    State = FlagState::InHome;
    // A flag sent home while carried is no longer carried: it must not follow (or score for) the old carrier.
    ClearCarrier();
    m_ReturnTimer = IdleTimer;
    transform().setPosition(m_HomePosition);
    // A flag at home without a carrier is what a new client starts with, so the master can remove
    // the buffered calls that led here.
    if (realtime::Network::isMasterClient())
        if (auto* view = networkView()) realtime::Network::RemoveRPCs(*view);
}

void hv_FlagPoint::OnPickup(engine::Transform* body, realtime::NetworkPlayer sender) {
    if (!body) return;
    auto* player = body->gameObject().GetComponent<hv_PlayerSettings>();
    auto* bot = player ? nullptr : body->gameObject().GetComponent<hv_AIShooterAgent>();
    if (!player && !bot) return;
    const Team carrierTeam = player ? player->m_Team : bot->AITeam;
    if (!CanBePickedUpBy(carrierTeam)) return;
    State = FlagState::PickUp;
    // Only a flag lying away from home gets here, because CanBePickedUpBy refuses its own team at
    // home. No carrier is set, and on clients other than the master ReturnFlag does nothing.
    if (carrierTeam == team) {
        // A team takes its dropped flag back: the master sends it home.
        if (!IsHome()) ReturnFlag();
        return;
    }
    ClearCarrier();
    if (player)
        m_CarryingPlayer = *player;
    else
        m_CarryingBot = *bot;
    m_carried = true;
    m_ReturnTimer = IdleTimer;  // a taken flag is not sent home by the clock
    // Only the client of the player who took the flag posts the message, so it is sent once; a
    // bot's pick-up posts none.
    if (!player || !sender.IsLocal()) return;
    if (auto* feed = hv_KillFeed::Instance()) {
        const Team local = hv_Extensions::GetPlayerTeam(realtime::Network::localPlayer());
        feed->SendTeamHighlightMessage(
                LocalName(),
                fmt::format(fmt::runtime(hv_GameTexts::ObtainedFlag),
                            hv_Extensions::GetTeamName(hv_CaptureOfFlag::GetOppositeTeam(local))),
                local);
    }
}

void hv_FlagPoint::OnCapture(realtime::NetworkPlayer sender, bool byBot) {
    // The team must be read before ClearCarrier, after which CarrierTeam returns None.
    const Team scoringTeam = CarrierTeam();
    State = FlagState::Captured;
    ClearCarrier();
    m_ReturnTimer = IdleTimer;
    transform().setPosition(m_HomePosition);
    // Every client puts the flag home, but only the sender adds points; otherwise a capture in a
    // room of four clients would count four times. For a bot the sender is the master.
    if (!sender.IsLocal()) return;
    auto* rules = hv_CaptureOfFlag::Instance();
    if (byBot) {
        if (auto* manager = hv_GameManager::Instance()) manager->SetPoint(1, GameMode::CTF, scoringTeam);
        return;
    }
    if (auto* feed = hv_KillFeed::Instance())
        feed->SendTeamHighlightMessage(LocalName(), hv_GameTexts::CaptureTheFlag,
                                       hv_Extensions::GetPlayerTeam(realtime::Network::localPlayer()));
    if (rules) rules->OnLocalCaptureOne();
}

void hv_FlagPoint::OnDropFlag(const engine::Vector3& position, const realtime::MessageInfo& info) {
    (void)info;
    ClearCarrier();
    State = FlagState::Dropped;
    transform().setPosition(position);
    // Each client stores the full time but only the master counts it down, so a client that
    // becomes master after the drop waits the whole ReturnTime.
    m_ReturnTimer = ReturnTime;
}

void hv_FlagPoint::OnFlagSnapshot(int32_t state, const engine::Vector3& position, int32_t carrierView,
                                  const realtime::MessageInfo& info) {
    // The master skips its own echo, as the snapshot was taken from its state.
    if (info.sender.actorNumber() != realtime::Network::masterClient().actorNumber() || info.sender.IsLocal()) return;
    if (state < 0 || state > static_cast<int32_t>(FlagState::Dropped)) return;
    engine::GameObject* root = carrierView != 0 ? FindPlayerRoot(carrierView) : nullptr;
    auto* player = root ? root->GetComponent<hv_PlayerSettings>() : nullptr;
    auto* bot = root && !player ? root->GetComponent<hv_AIShooterAgent>() : nullptr;
    ClearCarrier();
    State = static_cast<FlagState>(state);
    transform().setPosition(position);
    if (player) m_CarryingPlayer = *player;
    if (bot) m_CarryingBot = *bot;
    m_carried = player || bot;
    // The clock is armed here too, so that this client can send the flag home if it becomes
    // master; a clock already set is kept.
    if (!m_carried && !IsHome() && m_ReturnTimer == IdleTimer) m_ReturnTimer = ReturnTime;
}

}  // namespace game
