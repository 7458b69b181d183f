/*
 * Drives the lobby's widgets from the state of hv_Lobby, the room listings passed to ServerList
 * and the stored device settings. Stepper handlers change the lobby's indices, then the labels are
 * written again from what the lobby reports. Room updates are merged into cachedRoomList, and the
 * rows are rebuilt from that cache. Awake hides the windows and raises an opaque black screen, so
 * a fade-out has to follow before the lobby can be seen. LoadSettings has to fill the sliders
 * before FullSetUp fixes the range of the background volume.
 */
#include "game/lobby/LobbyUI.h"

#include <fmt/format.h>

#include "engine/app/Application.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Debug.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/audio/AudioController.h"
#include "game/core/GameData.h"
#include "game/core/GameTexts.h"
#include "game/core/SceneInstance.h"
#include "game/lobby/Lobby.h"
#include "game/lobby/LobbyRefusal.h"
#include "game/lobby/LobbyText.h"
#include "game/lobby/RoomInfo.h"
#include "game/network/Extensions.h"
#include "game/network/NetworkAccess.h"
#include "game/network/NetworkEvents.h"
#include "game/network/PropertiesKeys.h"
#include "game/ui/WidgetRefs.h"

namespace game {

namespace {

/// One stepper move through a list of `length` entries (see the room options).
void Step(int& index, int length, bool forward) {
    // An empty list leaves the index alone; the modulo below would otherwise divide by zero.
    if (length <= 0) return;
    if (forward) {
        // Wraps at the end: with 3 entries, 2 becomes 3 % 3 = 0.
        index = (index + 1) % length;
    } else if (index < length) {
        // Wraps at the start: with 3 entries, 0 becomes -1 and then 2.
        index -= 1;
        if (index < 0) index = length - 1;
    }
}

// Every default comes back as a float, whatever type the setting is stored in; LoadSettings casts
// it to int for the toggles and the weapon field of view. A key not listed here gets 0, which for
// a toggle means off.
float DefaultOf(std::string_view key, const DefaultSettingsData& d) {
    if (key == PropertiesKeys::Volume) return d.DefaultVolume;
    if (key == PropertiesKeys::BackgroundVolume) return hv_AudioController::DefaultBackgroundVolume;
    if (key == PropertiesKeys::Sensitivity) return d.DefaultSensitivity;
    if (key == PropertiesKeys::SensitivityAim) return d.DefaultSensitivityAim;
    if (key == PropertiesKeys::WeaponFov) return static_cast<float>(d.DefaultWeaponFoV);
    if (key == PropertiesKeys::FrameRate) return d.DefaultShowFrameRate ? 1.0f : 0.0f;
    return 0.0f;
}

// A missing group counts as not fading, so the routines that wait on this go on instead of waiting
// forever.
bool isFading(const engine::Ref<engine::CanvasGroup>& group) {
    const engine::CanvasGroup* g = group.get();
    return g && g->isFading();
}

}  // namespace

hv_LobbyUI* hv_LobbyUI::Instance() { return SceneInstance<hv_LobbyUI>(); }

// Sets the starting state: empty cache, no window, pop-up or dialog shown, and the black screen
// opaque over it all until a fade-out clears it.
void hv_LobbyUI::Awake() {
    cachedRoomList.clear();
    HideAll();
    for (const PopUpWindows& popUp : popUpWindows) SetShown(popUp.Window, false);
    SetShown(m_widgets.passwordDialog, false);
    SetShown(m_widgets.seeking, false);
    SetShown(m_widgets.disconnectWindow, false);
    SetShown(m_widgets.loading, false);
    SetShown(m_widgets.black, true);
    if (engine::CanvasGroup* g = m_widgets.blackGroup.get()) g->setAlpha(1.0f);
    // The background-volume slider moves the music as it moves.
    for (const SliderSetting& s : m_widgets.sliders)
        if (engine::Slider* slider = s.slider.get(); slider && s.key == PropertiesKeys::BackgroundVolume)
            slider->onValueChanged.AddListener([](float volume) {
                // The controller is looked up on each change, so the listener keeps no pointer to
                // it and does nothing while there is none.
                if (hv_AudioController* music = hv_AudioController::Instance()) music->setBackgroundVolume(volume);
            });
}

void hv_LobbyUI::Update() {
    const realtime::RoomClient* client = FindRoomClient();
    // The name is compared in its displayed form, cleaned and escaped, because that is what the
    // widget holds. Comparing with the raw nick name would rewrite the text each frame whenever
    // escaping or trimming had changed it.
    if (client && client->isConnected() && hv_GameData::isDataCached() && m_widgets.playerNameText.get() &&
        m_widgets.playerNameText->text() != LobbyText::Display(client->nickName(), LobbyText::MaxNameLength))
        SetText(m_widgets.playerNameText, LobbyText::Display(client->nickName(), LobbyText::MaxNameLength));
    UpdateNetworkStatistics();
}

void hv_LobbyUI::UpdateNetworkStatistics() {
    engine::Text* panel = m_widgets.networkStatistics.get();
    if (!panel) return;
    const hv_Lobby* lobby = hv_Lobby::Instance();
    const bool shown = lobby && lobby->ShowNetworkStatistics;
    // This runs every frame, so the active state and, further down, the text are written only when
    // they differ.
    if (panel->gameObject().activeSelf() != shown) panel->gameObject().SetActive(shown);
    if (!shown) return;
    const realtime::RoomClient* client = FindRoomClient();
    const std::string text =
            client ? fmt::format("{} | REGION {} | PING {} ms | ROOMS {}", realtime::ToString(client->state()),
                                 client->currentRegion().empty() ? "-" : client->currentRegion(), client->ping(),
                                 cachedRoomList.size())
                   : std::string("OFFLINE");
    if (panel->text() != text) panel->setText(text);
}

// ---------------------------------------------------------------------------------------------- windows

void hv_LobbyUI::ChangeWindow(const std::string& window) {
    // Asking for the current window does nothing. After HideAll the same name works again, because
    // HideAll clears currentWindow. A name found in no entry leaves both the shown window and
    // currentWindow as they were.
    if (window == currentWindow) return;
    for (const WindowUI& w : windows)
        if (w.Name == window) {
            ShowWindow(w);
            currentWindow = window;
            return;
        }
}

void hv_LobbyUI::ShowWindow(const WindowUI& window) {
    // Hides every window except persistent ones that are already active, and those too when the
    // new window sets hidePersistents. The activeSelf test means a persistent window is kept here
    // but never opened.
    for (const WindowUI& w : windows)
        if (engine::GameObject* root = w.UIRoot.get())
            root->SetActive(w.isPersistent && !window.hidePersistents && root->activeSelf());
    // Has to follow the loop, which may just have hidden this very window. The same goes for the
    // top menu on the next line.
    SetShown(window.UIRoot, true);
    if (window.showTopMenu) SetEnableWindow("top menu", true);
}

void hv_LobbyUI::SetEnableWindow(const std::string& windowName, bool active) {
    for (const WindowUI& w : windows)
        if (w.Name == windowName) SetShown(w.UIRoot, active);
}

void hv_LobbyUI::HideAll() {
    for (const WindowUI& w : windows) SetShown(w.UIRoot, false);
    // Without this, ChangeWindow would take the hidden window for the current one and return
    // without showing it.
    currentWindow.clear();
}

void hv_LobbyUI::ShowPopUpWindow(const std::string& popUpName) {
    for (const PopUpWindows& popUp : popUpWindows)
        if (popUp.Name == popUpName) SetShown(popUp.Window, true);
}

void hv_LobbyUI::ShowNotice(const std::string& text) {
    SetText(m_widgets.noticeText, text);
    ShowPopUpWindow("notice");
}

void hv_LobbyUI::ShowDisconnectWindow(const std::string& causeName) {
    SetText(m_widgets.disconnectText, FormatText(hv_GameTexts::DisconnectCause, {causeName}));
    SetShown(m_widgets.loading, false);
    SetShown(m_widgets.disconnectWindow, true);
}

// ---------------------------------------------------------------------------------------------- fades

engine::Routine hv_LobbyUI::DoBlackFade(bool fadeIn, float duration) {
    // The object is activated before the fade because an earlier fade-out leaves it inactive.
    SetShown(m_widgets.black, true);
    if (engine::CanvasGroup* group = m_widgets.blackGroup.get()) group->FadeTo(fadeIn ? 1.0f : 0.0f, duration);
    // The wait reads the group through `this` only: a capture with a destructor inside a co_await operand is
    // destroyed twice by the compiler this builds with.
    co_await engine::WaitWhile([this] { return isFading(m_widgets.blackGroup); });
    // The group is fetched again because it may have been destroyed while the routine waited.
    const engine::CanvasGroup* group = m_widgets.blackGroup.get();
    // The alpha is checked as well as the direction: if another fade took over the group during
    // the wait and left it opaque, the screen must stay.
    if (!fadeIn && group && group->alpha() <= 0.0f) SetShown(m_widgets.black, false);
}

void hv_LobbyUI::BlackFade(bool fadeIn, float duration) {
    // Two routines would otherwise wait on the same group. Only fades started here are held in
    // m_blackFade; a DoBlackFade run directly by other code is not stopped.
    if (m_blackFade) StopCoroutine(m_blackFade);
    m_blackFade = StartCoroutine(DoBlackFade(fadeIn, duration));
}

bool hv_LobbyUI::isBlackShown() const {
    const engine::GameObject* black = m_widgets.black.get();
    const engine::CanvasGroup* group = m_widgets.blackGroup.get();
    // An active screen that has faded to alpha 0 counts as not shown. Without a group there is no
    // alpha to read, so being active is enough.
    return black && black->activeSelf() && (!group || group->alpha() > 0.0f);
}

engine::Routine hv_LobbyUI::LoadingScreen(bool autoHide, float showTime) {
    SetShown(m_widgets.loading, true);
    // An earlier auto-hide leaves the group at alpha 0, so the screen would be active yet
    // invisible without this reset.
    if (engine::CanvasGroup* group = m_widgets.loadingGroup.get()) group->setAlpha(1.0f);
    // Without autoHide the screen stays until something else takes it down, such as
    // ShowDisconnectWindow or a later call with autoHide.
    if (!autoHide) co_return;
    co_await engine::WaitForSeconds(showTime);
    if (engine::CanvasGroup* group = m_widgets.loadingGroup.get()) group->FadeTo(0.0f, 0.5f);
    co_await engine::WaitWhile([this] { return isFading(m_widgets.loadingGroup); });
    SetShown(m_widgets.loading, false);
}

void hv_LobbyUI::ShowLoading(const std::string& text, bool autoHide, float showTime) {
    SetText(m_widgets.loadingText, text);
    // The timer of an earlier call must not hide the new text. With a showTime of 2 seconds and a
    // second call after 1.5, the old routine would start fading the new message after half a
    // second.
    if (m_loading) StopCoroutine(m_loading);
    m_loading = StartCoroutine(LoadingScreen(autoHide, showTime));
}

// ---------------------------------------------------------------------------------------------- names

void hv_LobbyUI::EnterName(engine::InputField& field) {
    if (field.text().empty()) return;
    hv_Lobby* lobby = hv_Lobby::Instance();
    if (!lobby) return;
    // Only the result 2 empties the field; after any other result the typed text stays there.
    // Clearing without notification keeps the field's own change handlers from running.
    if (lobby->EnterName(field.text()) == 2) field.SetTextWithoutNotify("");
}

void hv_LobbyUI::EnterPassword(engine::InputField& field) {
    if (field.text().empty()) return;
    hv_Lobby* lobby = hv_Lobby::Instance();
    // The text is copied before the field is blanked, and the field is blanked even when there is
    // no lobby to take the password.
    const std::string typed = field.text();
    field.SetTextWithoutNotify("");  // a password never stays in a widget
    if (lobby) lobby->EnterPassword(typed);
}

void hv_LobbyUI::UpdateCoinsText() {
    hv_GameData* data = GetGameData();
    const realtime::RoomClient* client = FindRoomClient();
    if (!data || !client) return;
    // Coins are loaded by nick name, so this has to be called again after the name changes for the
    // label to follow.
    data->VirtualCoins.LoadCoins(client->nickName());
    SetText(m_widgets.coinsText, std::to_string(data->VirtualCoins.UserCoins));
}

// ---------------------------------------------------------------------------------------------- room options

void hv_LobbyUI::ChangeMap(bool plus) {
    hv_Lobby* lobby = hv_Lobby::Instance();
    const hv_GameData* data = GetGameData();
    if (!lobby || !data) return;
    // Here `plus` moves back through the list, as it does for round time and kills; for players,
    // ping and game mode it moves forward.
    Step(lobby->CurrentScene, static_cast<int>(data->AllScenes.size()), !plus);
    RefreshRoomOptionLabels();
}

void hv_LobbyUI::ChangeMaxPlayer(bool plus) {
    if (hv_Lobby* lobby = hv_Lobby::Instance()) Step(lobby->players, static_cast<int>(lobby->maxPlayers.size()), plus);
    RefreshRoomOptionLabels();
}

void hv_LobbyUI::ChangeRoundTime(bool plus) {
    if (hv_Lobby* lobby = hv_Lobby::Instance()) Step(lobby->r_Time, static_cast<int>(lobby->RoomTime.size()), !plus);
    RefreshRoomOptionLabels();
}

void hv_LobbyUI::ChangeMaxKills(bool plus) {
    hv_Lobby* lobby = hv_Lobby::Instance();
    if (!lobby) return;
    // Without a selected mode there is no list of goals to step through, so the index stays and
    // only the labels are refreshed.
    if (const GameModesEnabled* mode = lobby->GetSelectedGameMode())
        Step(lobby->CurrentGameGoal, static_cast<int>(mode->GameGoalsOptions.size()), !plus);
    RefreshRoomOptionLabels();
}

void hv_LobbyUI::ChangeMaxPing(bool fowr) {
    if (hv_Lobby* lobby = hv_Lobby::Instance())
        Step(lobby->CurrentMaxPing, static_cast<int>(lobby->MaxPing.size()), fowr);
    RefreshRoomOptionLabels();
}

void hv_LobbyUI::ChangeGameMode(bool plus) {
    hv_Lobby* lobby = hv_Lobby::Instance();
    if (!lobby) return;
    Step(lobby->CurrentGameMode, static_cast<int>(lobby->GameModes.size()), plus);
    // Each mode has its own list of goals, so the old index may not exist in the new one: index 4
    // of five goals would point past the end of a list of three.
    lobby->CurrentGameGoal = 0;
    RefreshRoomOptionLabels();
}

void hv_LobbyUI::RefreshRoomOptionLabels() {
    const hv_Lobby* lobby = hv_Lobby::Instance();
    if (!lobby) return;
    // All labels are taken from one decoded selection, not from the raw indices, so they show the
    // values a room would be given.
    const RoomProperties room = lobby->SelectedRoom();
    SetText(m_widgets.mapLabel, room.mapName);
    SetText(m_widgets.playersLabel, fmt::format("{} {}", room.maxPlayers, hv_GameTexts::Players));
    // The time is in seconds and the division drops the remainder: 600 shows 10 minutes, 90 shows
    // 1.
    SetText(m_widgets.timeLabel, std::to_string(room.time / 60) + " Minutes");
    SetText(m_widgets.goalLabel, lobby->GetSelectedGoalFullName());
    SetText(m_widgets.pingLabel,
            room.maxPing == 0 ? std::string(hv_GameTexts::NoLimit) : fmt::format("{} ms", room.maxPing));
    const GameModesEnabled* mode = lobby->GetSelectedGameMode();
    SetText(m_widgets.modeLabel, mode ? hv_Extensions::GetName(mode->gameMode) : std::string());
    // Bots are offered in these two modes only. The toggle is hidden, not switched off, so its
    // value survives a change of mode.
    const bool bots = mode && (mode->gameMode == GameMode::FFA || mode->gameMode == GameMode::TDM);
    if (engine::Toggle* t = m_widgets.botsToggle.get()) t->gameObject().SetActive(bots);
}

std::string hv_LobbyUI::roomPassword() const {
    const engine::InputField* field = m_widgets.roomPasswordField.get();
    return field ? field->text() : std::string();
}

// ---------------------------------------------------------------------------------------------- room list

void hv_LobbyUI::UpdateCachedRoomList(const std::vector<realtime::RoomListing>& rooms) {
    // Rooms are matched by name. A known room is overwritten in place and keeps its position, so
    // with A, B and C cached, an update for B leaves it second. A new room goes to the end.
    for (const realtime::RoomListing& room : rooms) {
        auto it = std::find_if(cachedRoomList.begin(), cachedRoomList.end(),
                               [&](const realtime::RoomListing& cached) { return cached.name == room.name; });
        // A closed or hidden room is dropped just like a removed one; if it opens again it is
        // added at the end. News of such a room that was not cached is ignored.
        if (!room.isOpen || !room.isVisible || room.removedFromList) {
            if (it != cachedRoomList.end()) cachedRoomList.erase(it);
        } else if (it != cachedRoomList.end()) {
            *it = room;
        } else {
            cachedRoomList.push_back(room);
        }
    }
}

void hv_LobbyUI::ServerList(const std::vector<realtime::RoomListing>& rooms) {
    // The rows are not patched but destroyed and built anew from the merged cache, so no row
    // pointer should be kept across a call.
    for (hv_RoomInfo* row : this->rows()) engine::Destroy(row->gameObject());
    m_rows.clear();
    UpdateCachedRoomList(rooms);
    const hv_Lobby* lobby = hv_Lobby::Instance();
    // The room named here stays in the cache but gets no row, and it does not count when deciding
    // on the "no rooms" text.
    const std::string hidden = lobby ? lobby->justCreatedRoomName : std::string();
    // These point into cachedRoomList, so the cache must not be changed until the rows are built.
    std::vector<const realtime::RoomListing*> shown;
    for (const realtime::RoomListing& room : cachedRoomList)
        if (room.name != hidden) shown.push_back(&room);
    SetText(m_widgets.noRoomsText, shown.empty() ? std::string(hv_GameTexts::NoRoomsCreated) : std::string());
    engine::Transform* panel = m_widgets.roomListPanel.get();
    if (!panel) return;
    for (const realtime::RoomListing* room : shown) {
        // A room whose listed properties do not read (another client wrote them) is not offered.
        std::optional<RoomProperties> decoded = RoomProperties::Read(*room);
        if (!decoded) continue;
        hv_RoomInfo& row = hv_RoomInfo::Build(*panel);
        row.GetInfo(*decoded);
        m_rows.emplace_back(&row);
    }
}

void hv_LobbyUI::ClearRoomList() {
    // The cache has to be emptied first: an empty update removes nothing by itself, so ServerList
    // would only rebuild the same rows.
    cachedRoomList.clear();
    ServerList({});
}

// Skips rows that are gone or already being destroyed, so ServerList does not destroy one twice
// and callers get usable pointers only.
std::vector<hv_RoomInfo*> hv_LobbyUI::rows() const {
    std::vector<hv_RoomInfo*> out;
    for (const auto& row : m_rows)
        if (hv_RoomInfo* r = row.get(); r && !r->gameObject().isDestroying()) out.push_back(r);
    return out;
}

// The pointer leads into the cache and holds only until the next room update or ClearRoomList.
const realtime::RoomListing* hv_LobbyUI::CachedRoom(const std::string& name) const {
    for (const realtime::RoomListing& room : cachedRoomList)
        if (room.name == name) return &room;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------- password dialog

void hv_LobbyUI::CheckRoomPassword(const std::string& roomName) {
    // The dialog is shared by all rooms, so the last password and message are cleared on opening.
    // OnEnterPassworld passes no room name, so the lobby must have been told the room here
    // beforehand.
    SetShown(m_widgets.passwordDialog, true);
    if (engine::InputField* field = m_widgets.passwordDialogField.get()) field->SetTextWithoutNotify("");
    SetText(m_widgets.passwordMessage, {});
    if (hv_Lobby* lobby = hv_Lobby::Instance()) lobby->CheckRoomPassword(roomName);
}

void hv_LobbyUI::OnEnterPassworld(std::string pass) {
    hv_Lobby* lobby = hv_Lobby::Instance();
    if (!lobby) return;
    // `pass` is a copy, so blanking the field does not touch it.
    if (engine::InputField* field = m_widgets.passwordDialogField.get()) field->SetTextWithoutNotify("");
    switch (lobby->SetRoomPassworld(pass)) {
    // Success only clears the message; the dialog is not closed here.
    case RoomJoinCheck::Ok: SetText(m_widgets.passwordMessage, {}); break;
    case RoomJoinCheck::WrongPassword: ShowPasswordMessage(LobbyRefusal::WrongPassword); break;
    case RoomJoinCheck::Full: ShowPasswordMessage(LobbyRefusal::Text(realtime::ErrorCode::RoomFull, {})); break;
    // No other password could help against the ping limit, so the dialog closes and a pop-up
    // explains. The other refusals leave it open with a message.
    case RoomJoinCheck::PingTooHigh:
        ClosePasswordDialog();
        ShowPopUpWindow("max room ping");
        break;
    case RoomJoinCheck::NoRoom: ShowPasswordMessage(LobbyRefusal::Text(realtime::ErrorCode::RoomNotFound, {})); break;
    }
}

void hv_LobbyUI::ShowPasswordMessage(const std::string& text) { SetText(m_widgets.passwordMessage, text); }

void hv_LobbyUI::ClosePasswordDialog() { SetShown(m_widgets.passwordDialog, false); }

void hv_LobbyUI::QuitGame(bool quit) {
    if (!quit) {
        // The name is fixed here, while Home goes by MainWindowName; the two agree only as long as
        // that keeps its default.
        ChangeWindow("room list");
        return;
    }
    engine::Debug::Log("Game Exit, this only work in standalone version");
    engine::Application::Quit();
}

// ---------------------------------------------------------------------------------------------- regions

void hv_LobbyUI::SetRegionDropdown() {
    const hv_Lobby* lobby = hv_Lobby::Instance();
    if (!lobby) return;
    const std::string stored =
            engine::PlayerPrefs::GetString(PropertiesKeys::PreferredRegion, ToString(lobby->DefaultServer));
    // A stored name that matches no region leaves the lists as they are.
    if (std::optional<int> index = hv_Lobby::RegionIndexOf(stored)) SelectRegion(*index);
}

void hv_LobbyUI::SelectRegion(int index) {
    for (const engine::Ref<engine::Dropdown>& ref : m_widgets.regionDropdowns)
        if (engine::Dropdown* list = ref.get()) list->SetValueWithoutNotify(index);
}

// ---------------------------------------------------------------------------------------------- device settings

void hv_LobbyUI::LoadSettings() {
    const hv_GameData* data = GetGameData();
    const DefaultSettingsData defaults = data ? data->DefaultSettings : DefaultSettingsData{};
    for (const SliderSetting& s : m_widgets.sliders) {
        engine::Slider* slider = s.slider.get();
        if (!slider) continue;
        // The weapon field of view is stored as an int and the other sliders as floats; Save makes
        // the same distinction, and the two must stay in step.
        const float value = s.key == PropertiesKeys::WeaponFov
                                    ? static_cast<float>(engine::PlayerPrefs::GetInt(
                                              s.key, static_cast<int>(DefaultOf(s.key, defaults))))
                                    : engine::PlayerPrefs::GetFloat(s.key, DefaultOf(s.key, defaults));
        // Set without notification, so loading does not run change handlers such as the music
        // listener added in Awake.
        slider->SetValueWithoutNotify(value);
    }
    // Only a stored value of exactly 1 turns a toggle on.
    for (const ToggleSetting& t : m_widgets.toggles)
        if (engine::Toggle* toggle = t.toggle.get())
            toggle->SetIsOnWithoutNotify(
                    engine::PlayerPrefs::GetInt(t.key, static_cast<int>(DefaultOf(t.key, defaults))) == 1);
    // The volume is applied from the stored value, not from a slider, so it takes effect even
    // without that widget.
    engine::AudioListener::setVolume(engine::PlayerPrefs::GetFloat(PropertiesKeys::Volume, defaults.DefaultVolume));
    ShowKickNotices();
    if (hv_Lobby* lobby = hv_Lobby::Instance())
        lobby->rememberMe = !engine::PlayerPrefs::GetString(PropertiesKeys::RememberMe).empty();
}

void hv_LobbyUI::ShowKickNotices() {
    if (engine::PlayerPrefs::GetInt(PropertiesKeys::KickKey) == 1) ShowPopUpWindow("kicked");
    engine::PlayerPrefs::SetInt(PropertiesKeys::KickKey, 0);
    if (hv_NetworkEvents* events = hv_NetworkEvents::Instance()) {
        // The flag is read and cleared in one step, so the notice does not return on the next
        // visit.
        if (std::exchange(events->hasPingKick, false)) ShowPopUpWindow("ping kick");
        if (std::exchange(events->hasAFKKick, false)) ShowPopUpWindow("afk kick");
    }
}

void hv_LobbyUI::Save() {
    for (const SliderSetting& s : m_widgets.sliders) {
        const engine::Slider* slider = s.slider.get();
        if (!slider) continue;
        // The cast drops the fraction: a slider at 74.9 is stored as 74.
        if (s.key == PropertiesKeys::WeaponFov)
            engine::PlayerPrefs::SetInt(s.key, static_cast<int>(slider->value()));
        else
            engine::PlayerPrefs::SetFloat(s.key, slider->value());
    }
    for (const ToggleSetting& t : m_widgets.toggles)
        if (const engine::Toggle* toggle = t.toggle.get()) engine::PlayerPrefs::SetInt(t.key, toggle->isOn() ? 1 : 0);
    engine::PlayerPrefs::Save();
}

void hv_LobbyUI::FullSetUp() {
    RefreshRoomOptionLabels();
    if (const hv_Lobby* lobby = hv_Lobby::Instance())
        SetText(m_widgets.pingLabel, fmt::format("{} ms", lobby->SelectedRoom().maxPing));
    for (const SliderSetting& s : m_widgets.sliders)
        // The background volume has a fixed range: the stored value is where it stands, never its maximum.
        if (engine::Slider* slider = s.slider.get(); slider && s.key == PropertiesKeys::BackgroundVolume) {
            // Read before the limits change and put back afterwards, so a value of 0.25 stays 0.25
            // whatever the setters do to it.
            const float value = slider->value();
            slider->setMinValue(0.0f);
            slider->setMaxValue(1.0f);
            slider->SetValueWithoutNotify(value);
        }
    SetRegionDropdown();
}

}  // namespace game
