/*
 * Builds the main menu scene in code: music, the lobby's windows, chat, friends and the waiting
 * room. RegisterLobbyScene stores a factory under the scene's name, and BuildLobbyScene creates
 * the objects when it runs. The Build functions collect references in a Widgets struct and hand it
 * to the owning component at the end. Widget callbacks look up the lobby or its interface when
 * they fire, because the interface is built before the lobby exists. The order in BuildLobbyScene
 * matters, since later steps find the canvas by name and read widgets set earlier.
 */
#include "game/content/LobbyScene.h"

#include <functional>

#include "engine/audio/AudioClip.h"
#include "engine/core/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIBuilder.h"
#include "game/audio/AudioController.h"
#include "game/content/WaitingRoomScene.h"
#include "game/core/GameData.h"
#include "game/lobby/FriendList.h"
#include "game/lobby/FriendListUI.h"
#include "game/lobby/Lobby.h"
#include "game/lobby/LobbyChat.h"
#include "game/lobby/LobbyText.h"
#include "game/lobby/LobbyUI.h"
#include "game/lobby/WaitingRoom.h"
#include "game/network/PropertiesKeys.h"

namespace game {

namespace {

using engine::GameObject;
using engine::Transform;
using engine::UIBuilder::CreateElement;

constexpr int CoverSortingOrder = 30;  // above the lobby (0) and the waiting room (20)

GameObject& Element(const std::string& name, GameObject& parent) { return CreateElement(name, &parent.transform()); }

// Labels created without text start blank and are filled at run time through the reference kept in
// a Widgets struct.
engine::Text& Label(const std::string& name, GameObject& parent, const std::string& text = {}) {
    auto& label = Element(name, parent).AddComponent<engine::Text>();
    label.setText(text);
    return label;
}

engine::Button& Button(const std::string& name, GameObject& parent, std::function<void()> onClick) {
    auto& button = Element(name, parent).AddComponent<engine::Button>();
    button.onClick.AddListener(std::move(onClick));
    return button;
}

engine::InputField& Field(const std::string& name, GameObject& parent, int limit, bool password = false) {
    auto& field = Element(name, parent).AddComponent<engine::InputField>();
    field.setCharacterLimit(limit);
    if (password) field.setContentType(engine::ContentType::Password);
    return field;
}

engine::Toggle& Toggle(const std::string& name, GameObject& parent, bool on, std::function<void(bool)> changed) {
    auto& toggle = Element(name, parent).AddComponent<engine::Toggle>();
    // Set silently and before the listener is added, so building the scene never runs `changed`. A
    // starting state given here therefore does not reach the lobby by itself.
    toggle.SetIsOnWithoutNotify(on);
    toggle.onValueChanged.AddListener(std::move(changed));
    return toggle;
}

engine::Slider& Slider(const std::string& name, GameObject& parent, float low, float high) {
    auto& slider = Element(name, parent).AddComponent<engine::Slider>();
    slider.setMinValue(low);
    slider.setMaxValue(high);
    return slider;
}

/// Runs f on the scene's lobby (looked up at the click: the lobby lives as long as the scene).
void WithLobby(const std::function<void(hv_Lobby&)>& f) {
    // With no lobby in the scene the action is dropped silently.
    if (hv_Lobby* lobby = hv_Lobby::Instance()) f(*lobby);
}
// The same lookup for the lobby's interface, also doing nothing when there is none.
void WithUI(const std::function<void(hv_LobbyUI&)>& f) {
    if (hv_LobbyUI* ui = hv_LobbyUI::Instance()) f(*ui);
}

engine::Ref<engine::Dropdown> RegionList(const std::string& name, GameObject& parent) {
    auto& regions = Element(name, parent).AddComponent<engine::Dropdown>();
    // Options are added in index order, so the dropdown's selected index is the region's index and
    // needs no translation in the callback.
    for (int i = 0; i < hv_Lobby::RegionCount; ++i) regions.AddOptions({hv_Lobby::RegionCodeOf(i)});
    regions.onValueChanged.AddListener([](int id) {
        // One choice goes to both sides: the lobby changes the server region, and the interface is
        // told which index was selected.
        WithLobby([&](hv_Lobby& l) { l.ChangeServerCloud(id); });
        WithUI([&](hv_LobbyUI& u) { u.SelectRegion(id); });
    });
    return regions;
}

// Creates a window with a close button and adds it to `popUps` under `popUpName`, the name paired
// with the window there; `objectName` only names the scene object. With empty `text` no label is
// made, which leaves the caller to add its own.
GameObject& PopUp(const std::string& objectName, const std::string& popUpName, GameObject& canvas,
                  std::vector<PopUpWindows>& popUps, const std::string& text = {}) {
    GameObject& window = Element(objectName, canvas);
    if (!text.empty()) Label("Text", window, text);
    // Closing hides the window and keeps it for the next use. The weak reference covers a click
    // that arrives after the window is destroyed.
    Button("Close", window, [ref = engine::Ref<GameObject>(&window)] {
        if (GameObject* w = ref.get()) w->SetActive(false);
    });
    popUps.push_back(PopUpWindows{popUpName, &window});
    return window;
}

// Creates a value label with a next and a previous button around one hv_LobbyUI method, and stores
// the label in `label`. `nextArgument` is the bool that method receives for "next"; the previous
// button passes the opposite. MapNext thus calls ChangeMap(false) and MapPrev ChangeMap(true),
// while PlayersNext calls ChangeMaxPlayer(true). Passing the wrong value swaps the two buttons.
void Stepper(const std::string& name, GameObject& parent, engine::Ref<engine::Text>& label,
             void (hv_LobbyUI::*step)(bool), bool nextArgument) {
    label = &Label(name + "Label", parent);
    Button(name + "Next", parent, [step, nextArgument] { WithUI([&](hv_LobbyUI& ui) { (ui.*step)(nextArgument); }); });
    Button(name + "Prev", parent, [step, nextArgument] { WithUI([&](hv_LobbyUI& ui) { (ui.*step)(!nextArgument); }); });
}

// Builds the chat under the lobby's canvas and hands the widgets to `chat`. The component must
// already hold its channel list, because the channel toggles are created from it here. The
// callbacks reach the chat through the lobby's Chat reference instead of capturing `chat`.
void BuildChat(GameObject& canvas, hv_LobbyChat& chat) {
    hv_LobbyChat::Widgets w;
    GameObject& root = Element("LobbyChat", canvas);
    w.root = root;
    w.title = &Label("Title", root, "CHAT").gameObject();
    w.stateLabel = &Label("StateLabel", root);
    w.userLabel = &Label("UserLabel", root);
    w.chatButton = &Button("ChatButton", root, [] {
                        if (hv_Lobby* lobby = hv_Lobby::Instance())
                            if (hv_LobbyChat* c = lobby->Chat.get()) c->SetShow();
                    }).gameObject();
    GameObject& panel = Element("ChatPanel", root);
    w.chatPanel = panel;
    w.messages = &Label("ChatMessages", panel);
    w.channelLabel = &Label("ChannelLabel", panel);
    // One action serves both the submit event and the send button, so the two ways of sending
    // cannot drift apart.
    auto send = [] {
        if (hv_Lobby* lobby = hv_Lobby::Instance())
            if (hv_LobbyChat* c = lobby->Chat.get()) c->OnClickSend();
    };
    auto& input = Field("ChatInput", panel, static_cast<int>(LobbyText::MaxChatLineLength));
    input.onSubmit.AddListener([send](const std::string&) { send(); });
    w.input = input;
    Button("SendButton", panel, send);
    for (const std::string& channel : chat.ChannelsToJoinOnConnect) {
        auto& toggle = Toggle("Channel" + channel, panel, false, [channel](bool on) {
            // The listener also fires when a toggle is switched off; without this test, leaving a
            // channel would show it again.
            if (!on) return;
            if (hv_Lobby* lobby = hv_Lobby::Instance())
                if (hv_LobbyChat* c = lobby->Chat.get()) c->ShowChannel(channel);
        });
        w.channelToggles.emplace_back(channel, &toggle);
    }
    // Starts as an empty container: no private channel is known while the scene is being built.
    w.privateToggles = &Element("PrivateChannels", panel).transform();
    chat.setWidgets(std::move(w));
}

void BuildFriends(GameObject& canvas) {
    GameObject& manager = GameObject::Create("FriendManager");
    auto& list = manager.AddComponent<hv_FriendList>();
    auto& ui = manager.AddComponent<hv_FriendListUI>();
    // The list and its interface refer to each other, so both components are created before either
    // link is set.
    list.FriendUI = &ui;
    ui.FriendManager = &list;

    hv_FriendListUI::Widgets w;
    GameObject& panel = Element("Friends", canvas);
    w.panel = panel;
    w.rowPanel = &Element("FriendRows", panel).transform();
    w.countLabel = &Label("FriendCount", panel);
    w.onlineCountLabel = &Label("OnlineCount", panel);
    w.logText = &Label("FriendLog", panel);
    w.sortArrow = &Label("SortArrow", panel);
    auto& field = Field("FriendField", panel, static_cast<int>(LobbyText::MaxNameLength));
    // Captures a reference to the field and checks it at the call, so a destroyed field makes the
    // action do nothing.
    auto add = [ref = engine::Ref<engine::InputField>(&field)] {
        if (hv_FriendList* friends = hv_FriendList::Instance())
            if (engine::InputField* f = ref.get()) friends->AddFriend(*f);
    };
    field.onSubmit.AddListener([add](const std::string&) { add(); });
    Button("AddFriendButton", panel, add);
    // Placed on the canvas and not in the panel, so that hiding the panel does not hide the button
    // that calls SetShow.
    Button("FriendsButton", canvas, [] {
        if (hv_FriendList* friends = hv_FriendList::Instance())
            if (hv_FriendListUI* u = friends->FriendUI.get()) u->SetShow();
    });
    Button("SortButton", panel, [] {
        if (hv_FriendList* friends = hv_FriendList::Instance())
            if (hv_FriendListUI* u = friends->FriendUI.get()) u->ChangeOnlineFirst();
    });
    ui.setWidgets(std::move(w));
}

// Adds the room creation form to `window` and records its widgets in `w`, which the caller hands
// to the interface later. The name field and the toggles write straight into the lobby's fields,
// while the steppers go through hv_LobbyUI methods.
void BuildRoomCreation(GameObject& window, hv_LobbyUI::Widgets& w) {
    GameObject& create = Element("CreateRoom", window);
    auto& roomName = Field("RoomNameField", create, static_cast<int>(LobbyText::MaxRoomNameLength));
    roomName.onValueChanged.AddListener(
            [](const std::string& text) { WithLobby([&](hv_Lobby& l) { l.hostName = text; }); });
    w.roomNameField = roomName;
    // Has no listener, unlike the room name: the password stays in the field and is reachable only
    // through this widget reference.
    w.roomPasswordField = &Field("RoomPasswordField", create, static_cast<int>(realtime::MaxPasswordBytes), true);
    Stepper("Map", create, w.mapLabel, &hv_LobbyUI::ChangeMap, false);
    Stepper("Players", create, w.playersLabel, &hv_LobbyUI::ChangeMaxPlayer, true);
    Stepper("Time", create, w.timeLabel, &hv_LobbyUI::ChangeRoundTime, false);
    Stepper("Goal", create, w.goalLabel, &hv_LobbyUI::ChangeMaxKills, false);
    Stepper("Ping", create, w.pingLabel, &hv_LobbyUI::ChangeMaxPing, true);
    Stepper("Mode", create, w.modeLabel, &hv_LobbyUI::ChangeGameMode, true);
    // The toggles' starting states are not sent to the lobby, which does not exist yet when this
    // runs. They have to agree with the lobby's own defaults, or the form shows something other
    // than what the lobby holds.
    w.botsToggle =
            &Toggle("BotsToggle", create, true, [](bool on) { WithLobby([&](hv_Lobby& l) { l.withBots = on; }); });
    w.friendlyFireToggle = &Toggle("FriendlyFireToggle", create, false,
                                   [](bool on) { WithLobby([&](hv_Lobby& l) { l.FriendlyFire = on; }); });
    w.roundsToggle = &Toggle("RoundsToggle", create, false,
                             [](bool on) { WithLobby([&](hv_Lobby& l) { l.GamePerRounds = on; }); });
    w.autoTeamToggle = &Toggle("AutoTeamToggle", create, false,
                               [](bool on) { WithLobby([&](hv_Lobby& l) { l.AutoTeamSelection = on; }); });
    Button("CreateButton", create, [] { WithLobby([](hv_Lobby& l) { l.CreateRoom(); }); });
    Button("AutoMatchButton", create, [] { WithLobby([](hv_Lobby& l) { l.AutoMatch(); }); });
}

// Builds the settings form. Each control is stored with its property key, which ties a widget to
// the setting it edits.
void BuildSettings(GameObject& window, hv_LobbyUI::Widgets& w) {
    GameObject& settings = Element("Settings", window);
    w.sliders = {{PropertiesKeys::Volume, &Slider("VolumeSlider", settings, 0.0f, 1.0f)},
                 {PropertiesKeys::BackgroundVolume, &Slider("BackVolumeSlider", settings, 0.0f, 1.0f)},
                 {PropertiesKeys::Sensitivity, &Slider("SensitivitySlider", settings, 1.0f, 20.0f)},
                 {PropertiesKeys::SensitivityAim, &Slider("AimSensitivitySlider", settings, 1.0f, 20.0f)},
                 {PropertiesKeys::WeaponFov, &Slider("FovSlider", settings, 40.0f, 90.0f)}};
    // Index 4 is the WeaponFov entry above, so inserting or reordering sliders must update it. Its
    // range of 40 to 90 then moves in whole steps.
    w.sliders[4].slider->setWholeNumbers(true);
    // Changing a toggle has no immediate effect, and the sliders have no listener at all. The
    // SaveSettings button is what calls Save.
    auto keep = [](bool) {};
    w.toggles = {{PropertiesKeys::FrameRate, &Toggle("FrameRateToggle", settings, false, keep)},
                 {PropertiesKeys::InvertMouseVertical, &Toggle("InvertVerticalToggle", settings, false, keep)},
                 {PropertiesKeys::InvertMouseHorizontal, &Toggle("InvertHorizontalToggle", settings, false, keep)},
                 {PropertiesKeys::MuteVoiceChat, &Toggle("MuteVoiceToggle", settings, false, keep)},
                 {PropertiesKeys::PushToTalk, &Toggle("PushToTalkToggle", settings, false, keep)}};
    Button("SaveSettings", settings, [] { WithUI([](hv_LobbyUI& ui) { ui.Save(); }); });
}

// Builds the lobby's own windows, pop-ups and dialogs, plus the cover canvas, and fills the
// interface's `windows` and `popUpWindows` lists. The remaining references gather in `w` and reach
// the interface in one move at the end.
void BuildInterface(hv_LobbyUI& ui) {
    GameObject& canvas = engine::UIBuilder::CreateCanvas("LobbyUI", 0);
    hv_LobbyUI::Widgets w;

    GameObject& nameWindow = Element("PlayerNameWindow", canvas);
    auto& nameField = Field("NameField", nameWindow, static_cast<int>(LobbyText::MaxNameLength));
    w.nameField = nameField;
    // Shared by the submit event and the confirm button. It passes the field itself, so EnterName
    // can work on the widget as well as read its text.
    auto enterName = [ref = engine::Ref<engine::InputField>(&nameField)] {
        if (engine::InputField* f = ref.get()) WithUI([&](hv_LobbyUI& u) { u.EnterName(*f); });
    };
    nameField.onSubmit.AddListener([enterName](const std::string&) { enterName(); });
    Button("NameConfirm", nameWindow, enterName);
    Toggle("RememberMe", nameWindow, false, [](bool on) { WithLobby([&](hv_Lobby& l) { l.SetRememberMe(on); }); });

    GameObject& staffWindow = Element("UserPasswordWindow", canvas);
    auto& staffField = Field("StaffPasswordField", staffWindow, static_cast<int>(realtime::MaxPasswordBytes), true);
    w.staffPasswordField = staffField;
    auto enterPassword = [ref = engine::Ref<engine::InputField>(&staffField)] {
        if (engine::InputField* f = ref.get()) WithUI([&](hv_LobbyUI& u) { u.EnterPassword(*f); });
    };
    staffField.onSubmit.AddListener([enterPassword](const std::string&) { enterPassword(); });
    Button("StaffPasswordConfirm", staffWindow, enterPassword);

    GameObject& topMenu = Element("TopMenu", canvas);
    w.playerNameText = &Label("PlayerNameText", topMenu);
    w.coinsText = &Label("CoinsText", topMenu);
    w.networkStatistics = &Label("NetworkStatistics", canvas);
    // Starts hidden; the reference in `w` lets the interface show it later.
    w.networkStatistics->gameObject().SetActive(false);
    Button("SignOutButton", topMenu, [] { WithLobby([](hv_Lobby& l) { l.SignOut(); }); });
    Button("QuitButton", topMenu, [] { WithUI([](hv_LobbyUI& u) { u.QuitGame(true); }); });
    // Two dropdowns share one object name under different parents, so they are kept as references
    // here instead of being found by name.
    w.regionDropdowns = {RegionList("RegionDropdown", nameWindow), RegionList("RegionDropdown", topMenu)};

    GameObject& roomWindow = Element("RoomListWindow", canvas);
    GameObject& list = Element("RoomList", roomWindow);
    w.roomListPanel = &list.transform();
    w.noRoomsText = &Label("NoRoomsText", roomWindow);
    BuildRoomCreation(roomWindow, w);
    BuildSettings(roomWindow, w);

    // The names are the identifiers stored with the windows, so code that opens a window by name
    // must use the same spelling.
    ui.windows = {WindowUI{"player name", &nameWindow, false, true, true, false},
                  WindowUI{"user password", &staffWindow, false, true, true, false},
                  WindowUI{"room list", &roomWindow, false, false, true, true},
                  WindowUI{"top menu", &topMenu, true, false, false, false}};

    PopUp("KickedPopUp", "kicked", canvas, ui.popUpWindows, "You were kicked from the room.");
    PopUp("PingKickPopUp", "ping kick", canvas, ui.popUpWindows, "Your ping was too high for the room.");
    PopUp("AfkKickPopUp", "afk kick", canvas, ui.popUpWindows, "You were idle for too long.");
    PopUp("MaxRoomPingPopUp", "max room ping", canvas, ui.popUpWindows, "Your ping is too high for this room.");
    // Created without text, because its message varies; the label added next is kept in the
    // widgets so that it can be set at run time.
    GameObject& notice = PopUp("NoticePopUp", "notice", canvas, ui.popUpWindows);
    w.noticeText = &Label("NoticeText", notice);

    GameObject& dialog = Element("PasswordDialog", canvas);
    w.passwordDialog = dialog;
    auto& dialogField = Field("PasswordDialogField", dialog, static_cast<int>(realtime::MaxPasswordBytes), true);
    w.passwordDialogField = dialogField;
    auto confirm = [ref = engine::Ref<engine::InputField>(&dialogField)] {
        // Passes the text alone, where the name and staff password actions pass the field.
        if (engine::InputField* f = ref.get()) WithUI([&](hv_LobbyUI& u) { u.OnEnterPassworld(f->text()); });
    };
    dialogField.onSubmit.AddListener([confirm](const std::string&) { confirm(); });
    Button("PasswordConfirm", dialog, confirm);
    Button("PasswordCancel", dialog, [] { WithUI([](hv_LobbyUI& u) { u.ClosePasswordDialog(); }); });
    w.passwordMessage = &Label("PasswordMessage", dialog);

    w.seeking = &Label("Seeking", canvas, "SEARCHING...").gameObject();
    GameObject& disconnected = Element("DisconnectWindow", canvas);
    w.disconnectWindow = disconnected;
    w.disconnectText = &Label("DisconnectText", disconnected);

    // The loading screen and the black cover lie over every screen of the scene, the waiting room's included.
    GameObject& cover = engine::UIBuilder::CreateCanvas("LobbyCover", CoverSortingOrder);
    // Loading and black are separate elements with their own canvas groups, so one can fade
    // without the other.
    GameObject& loading = Element("Loading", cover);
    w.loading = loading;
    w.loadingGroup = &loading.AddComponent<engine::CanvasGroup>();
    w.loadingText = &Label("LoadingText", loading);
    GameObject& black = Element("Black", cover);
    w.black = black;
    w.blackGroup = &black.AddComponent<engine::CanvasGroup>();

    // `w` is moved from here, so nothing may use it afterwards. BuildLobbyScene reads blackGroup
    // back through widgets(), which makes this call necessary before the waiting room is built.
    ui.setWidgets(std::move(w));
}

}  // namespace

// Creates the scene's objects in dependency order: the interface first, then the lobby with its
// chat, then the panels that need both, and last the waiting room.
void BuildLobbyScene() {
    // The lobby's music player, with a synthesised loop for music.
    GameObject& music = GameObject::Create("AudioController");
    music.AddComponent<hv_AudioController>().BackgroundClip = engine::AudioClip::Tone("LobbyMusic", 110.0f, 8.0f);

    GameObject& interfaceObject = GameObject::Create("LobbyInterface");
    auto& ui = interfaceObject.AddComponent<hv_LobbyUI>();
    BuildInterface(ui);

    GameObject& lobbyObject = GameObject::Create("Lobby");
    lobbyObject.AddComponent<hv_Lobby>();
    // Added before BuildChat runs, which reads the component's channel list.
    auto& chat = lobbyObject.AddComponent<hv_LobbyChat>();
    // The name must match the canvas created in BuildInterface; if it is not found, the scene has
    // neither chat nor friends panel.
    if (GameObject* canvas = GameObject::Find("LobbyUI")) {
        BuildChat(*canvas, chat);
        BuildFriends(*canvas);
    }

    // The waiting room shares the lobby's black cover and takes the screen from the lobby's windows.
    hv_WaitingRoom& room = BuildWaitingRoom(ui.widgets().blackGroup.get());
    // The waiting room reaches the lobby only through these two hooks: one hides the lobby's
    // windows, the other tells the lobby that the player is back. Both look up their target when
    // called.
    room.HideLobbyWindows = [] { WithUI([](hv_LobbyUI& u) { u.HideAll(); }); };
    room.onBackInLobby = [] { WithLobby([](hv_Lobby& l) { l.BackFromWaitingRoom(); }); };
}

// Registers the scene under `name`. An empty name means the settings' MainMenuScene, or "MainMenu"
// when there is no game data; a given name skips that lookup.
void RegisterLobbyScene(engine::World& world, std::string name) {
    if (name.empty()) {
        engine::World::Scope scope(world);
        const hv_GameData* data = GetGameData();
        name = data ? data->MainMenuScene : std::string("MainMenu");
    }
    // Registered together with the scene because the scene also builds the waiting room.
    RegisterWaitingRoomTemplates(world);
    // Only the factory is stored here; the objects are created when the scene is built.
    world.scenes().Register(name, [](engine::World&) { BuildLobbyScene(); });
}

}  // namespace game
