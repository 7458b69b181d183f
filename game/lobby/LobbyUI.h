#pragma once
// The lobby's interface: windows and pop-ups, fades and the loading screen, the room-creation steppers, the
// room list with its cache, the password dialog, the notices of refusals, and the device settings.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "realtime/client/ClientTypes.h"

namespace engine {
class CanvasGroup;
class Dropdown;
class GameObject;
class InputField;
class Slider;
class Text;
class Toggle;
class Transform;
}  // namespace engine

namespace game {

class hv_RoomInfo;
struct RoomProperties;

struct WindowUI {
    std::string Name;
    engine::Ref<engine::GameObject> UIRoot;
    bool isPersistent = false;
    bool hidePersistents = false;
    bool playFadeInOut = false;
    bool showTopMenu = false;
};

struct PopUpWindows {
    std::string Name;
    engine::Ref<engine::GameObject> Window;
};

class hv_LobbyUI : public engine::Behaviour {
public:
    std::string MainWindowName = "room list";
    std::vector<WindowUI> windows;
    std::vector<PopUpWindows> popUpWindows;
    std::string currentWindow;
    /// The rooms of the lobby as the updates left them, in the order first listed.
    std::vector<realtime::RoomListing> cachedRoomList;

    /// A stored or device setting shown by a slider or a toggle.
    struct SliderSetting {
        std::string_view key;
        engine::Ref<engine::Slider> slider;
    };
    struct ToggleSetting {
        std::string_view key;
        engine::Ref<engine::Toggle> toggle;
    };
    struct Widgets {
        engine::Ref<engine::GameObject> black, loading, passwordDialog, seeking, disconnectWindow;
        engine::Ref<engine::CanvasGroup> blackGroup, loadingGroup;
        engine::Ref<engine::Text> loadingText, disconnectText, noticeText, passwordMessage, noRoomsText;
        engine::Ref<engine::Text> mapLabel, playersLabel, timeLabel, goalLabel, pingLabel, modeLabel;
        engine::Ref<engine::Text> coinsText, playerNameText;
        /// The network statistics panel (shown when the lobby's ShowNetworkStatistics is set).
        engine::Ref<engine::Text> networkStatistics;
        engine::Ref<engine::InputField> nameField, staffPasswordField, roomNameField, roomPasswordField;
        engine::Ref<engine::InputField> passwordDialogField;
        engine::Ref<engine::Toggle> botsToggle, friendlyFireToggle, roundsToggle, autoTeamToggle;
        engine::Ref<engine::Transform> roomListPanel;
        /// The region lists (the name window's, for a choice before the first connection, and the top menu's).
        std::vector<engine::Ref<engine::Dropdown>> regionDropdowns;
        std::vector<SliderSetting> sliders;  // volume, background volume, sensitivities, weapon field of view
        std::vector<ToggleSetting> toggles;  // frame rate, invert axes, mute voice, push to talk
    };
    void setWidgets(Widgets widgets) { m_widgets = std::move(widgets); }
    const Widgets& widgets() const { return m_widgets; }

    static hv_LobbyUI* Instance();

    // ---- Windows ----
    void ChangeWindow(const std::string& window);
    void Home() { ChangeWindow(MainWindowName); }
    void SetEnableWindow(const std::string& windowName, bool active);
    /// Hides every window; the next ChangeWindow shows its window again, whichever it is.
    void HideAll();
    void ShowPopUpWindow(const std::string& popUpName);
    /// The "notice" pop-up with a message (a refused create or join with its reason).
    void ShowNotice(const std::string& text);
    void ShowDisconnectWindow(const std::string& causeName);

    // ---- Fades ----
    /// The black screen's fade (in: to opaque and it stays; out: to clear and it hides). Also used by the
    /// waiting room.
    engine::Routine DoBlackFade(bool fadeIn, float duration);
    /// Starts DoBlackFade after stopping the one still running.
    void BlackFade(bool fadeIn, float duration);
    bool isBlackShown() const;
    /// The loading screen with `text`; with autoHide it fades out after showTime seconds.
    engine::Routine LoadingScreen(bool autoHide, float showTime);
    void ShowLoading(const std::string& text, bool autoHide, float showTime = 2.0f);

    // ---- Names ----
    void EnterName(engine::InputField& field);
    void EnterPassword(engine::InputField& field);
    void UpdateCoinsText();

    // ---- Room creation ----
    void ChangeMap(bool plus);
    void ChangeMaxPlayer(bool plus);
    void ChangeRoundTime(bool plus);
    void ChangeMaxKills(bool plus);
    void ChangeMaxPing(bool fowr);
    void ChangeGameMode(bool plus);
    /// The option labels from the lobby's indices.
    void RefreshRoomOptionLabels();
    /// The typed room password (goes to the room service only).
    std::string roomPassword() const;

    // ---- Room list ----
    /// Merges a room-list update into the cache and rebuilds the rows.
    void ServerList(const std::vector<realtime::RoomListing>& rooms);
    void UpdateCachedRoomList(const std::vector<realtime::RoomListing>& rooms);
    /// Forgets the cache and the rows (a new lobby session sends its full list again).
    void ClearRoomList();
    /// The rows shown, in order.
    std::vector<hv_RoomInfo*> rows() const;
    /// The cached room of that name; null when none.
    const realtime::RoomListing* CachedRoom(const std::string& name) const;

    // ---- Password dialog ----
    void CheckRoomPassword(const std::string& roomName);
    void OnEnterPassworld(std::string pass);
    void ShowPasswordMessage(const std::string& text);
    void ClosePasswordDialog();

    /// true: the application quits (the lobby disconnects on the way out); false: back to the main window.
    void QuitGame(bool quit);
    // ---- Regions ----
    void SetRegionDropdown();
    /// Shows region list index `index` in every region list, without their change handlers.
    void SelectRegion(int index);

    // ---- Device settings ----
    void LoadSettings();
    void Save();
    void FullSetUp();
    /// The kick notices of the last room (the stored kick, a ping kick, an idle kick), each shown once.
    void ShowKickNotices();

protected:
    void Awake() override;
    void Update() override;

private:
    void ShowWindow(const WindowUI& window);
    void UpdateNetworkStatistics();

    Widgets m_widgets;
    std::vector<engine::Ref<hv_RoomInfo>> m_rows;
    engine::RoutineHandle m_blackFade;
    engine::RoutineHandle m_loading;
};

}  // namespace game
