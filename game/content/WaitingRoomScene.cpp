/*
 * Builds the waiting room's logic object, its screen and the template for one player row. Widgets
 * are stored in the fields of their screen or row component as they are made, and the buttons lead
 * back to that component through references checked at each click. The room is put together
 * between BeginConstruction and EndConstruction, so that its components do not start half wired.
 * What it shows starts hidden, and the logic object is returned to the caller.
 */
#include "game/content/WaitingRoomScene.h"

#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilder.h"
#include "game/lobby/WaitingPlayerUI.h"
#include "game/lobby/WaitingRoom.h"
#include "game/lobby/WaitingRoomUI.h"

namespace game {

namespace {

engine::Text& AddText(const std::string& name, engine::Transform& parent, const std::string& text = {}) {
    auto& label = engine::UIBuilder::CreateElement(name, &parent).AddComponent<engine::Text>();
    label.setText(text);
    return label;
}

// The caption is a child element called "Label", so code that changes the text has to look one
// level below the button.
engine::Button& AddButton(const std::string& name, engine::Transform& parent, const std::string& label) {
    engine::GameObject& object = engine::UIBuilder::CreateElement(name, &parent);
    auto& button = object.AddComponent<engine::Button>();
    AddText("Label", object.transform(), label);
    return button;
}

engine::GameObject& Panel(const std::string& name, engine::Transform& parent, bool active) {
    engine::GameObject& panel = engine::UIBuilder::CreateElement(name, &parent);
    panel.SetActive(active);
    return panel;
}

// The row is made without a parent, so whoever spawns it has to place it in a list. The ready and
// master markers and the kick button start hidden, to be shown for the players they apply to.
engine::GameObject& BuildRow(engine::World&) {
    engine::GameObject& row = engine::UIBuilder::CreateElement("WaitingPlayer");
    auto& info = row.AddComponent<hv_WaitingPlayerUI>();
    engine::Transform& r = row.transform();
    info.NameText = AddText("NameText", r);
    info.LevelImg = engine::UIBuilder::CreateElement("LevelImg", &r).AddComponent<engine::Image>();
    info.TeamColorImg = engine::UIBuilder::CreateElement("TeamColorImg", &r).AddComponent<engine::Image>();
    info.ReadyUI = Panel("ReadyUI", r, false);
    info.MasterClientUI = Panel("MasterClientUI", r, false);
    auto& kick = AddButton("KickButton", r, "KICK");
    kick.gameObject().SetActive(false);
    // The handler keeps this reference rather than `info`: a click that arrives after the row is
    // destroyed gets null and does nothing.
    const engine::Ref<hv_WaitingPlayerUI> ref(info);
    kick.onClick.AddListener([ref] {
        if (hv_WaitingPlayerUI* row = ref.get()) row->Kick();
    });
    info.KickButton = kick;
    return row;
}

}  // namespace

void RegisterWaitingRoomTemplates(engine::World& world) { world.templates().Register("WaitingPlayer", BuildRow); }

hv_WaitingRoom& BuildWaitingRoom(engine::CanvasGroup* blackCover) {
    engine::World& world = engine::World::current();
    world.BeginConstruction();
    auto& room = engine::GameObject::Create("WaitingRoom").AddComponent<hv_WaitingRoom>();

    engine::GameObject& canvas = engine::UIBuilder::CreateCanvas("WaitingRoomUI", 20);
    auto& ui = canvas.AddComponent<hv_WaitingRoomUI>();
    // A child panel is hidden instead of the canvas, so the screen component on the canvas stays
    // active and can show the content later.
    engine::GameObject& content = Panel("Content", canvas.transform(), false);
    engine::Transform& c = content.transform();
    ui.Content = content;
    ui.RoomNameText = AddText("RoomNameText", c);
    ui.MapNameText = AddText("MapNameText", c);
    ui.GameModeText = AddText("GameModeText", c);
    ui.TimeText = AddText("TimeText", c);
    ui.GoalText = AddText("GoalText", c);
    ui.BotsText = AddText("BotsText", c);
    ui.FriendlyFireText = AddText("FriendlyFireText", c);
    ui.PlayerCountText = AddText("PlayerCountText", c);
    ui.MapPreview = engine::UIBuilder::CreateElement("MapPreview", &c).AddComponent<engine::Image>();
    // Active here means only that it appears along with Content; an inactive parent keeps its
    // children hidden.
    ui.StartScreen = Panel("StartScreen", c, true);
    engine::GameObject& list = Panel("PlayerListPanel", c, true);
    ui.PlayerListPanel = list;
    ui.PlayerListHeaders[0] = Panel("Team1Header", list.transform(), true);
    ui.PlayerListHeaders[1] = Panel("Team2Header", list.transform(), true);
    AddText("Label", ui.PlayerListHeaders[0]->transform(), "TEAM 1");
    AddText("Label", ui.PlayerListHeaders[1]->transform(), "TEAM 2");

    const engine::Ref<hv_WaitingRoomUI> ref(ui);
    // Turns an action on the screen into a click handler without arguments. The handler holds its
    // own copies of the reference and the action, so it outlives this function, and it skips the
    // action once the screen is gone.
    auto on = [ref](auto action) {
        return [ref, action] {
            if (hv_WaitingRoomUI* screen = ref.get()) action(*screen);
        };
    };
    auto& start = AddButton("StartButton", c, "START");
    start.onClick.AddListener(on([](hv_WaitingRoomUI& s) { s.MasterStartTheGame(); }));
    auto& ready = AddButton("ReadyButton", c, "READY");
    ready.onClick.AddListener(on([](hv_WaitingRoomUI& s) { s.SetLocalReady(); }));
    // Start comes first, ready second. The leave button is not in the list, so handling the list
    // does not touch it.
    ui.readyButtons = {engine::Ref<engine::Button>(start), engine::Ref<engine::Button>(ready)};
    // The argument tells the two clicks apart: false from this button, true from YES in the
    // confirmation panel.
    AddButton("LeaveButton", c, "LEAVE").onClick.AddListener(on([](hv_WaitingRoomUI& s) { s.LeaveRoom(false); }));
    engine::GameObject& confirm = Panel("LeaveConfirmUI", c, false);
    AddButton("ConfirmLeave", confirm.transform(), "YES").onClick.AddListener(on([](hv_WaitingRoomUI& s) {
        s.LeaveRoom(true);
    }));
    ui.LeaveConfirmUI = confirm;
    // Sits beside Content, not inside it, so the loading notice can be shown while the content is
    // hidden.
    engine::GameObject& loading = Panel("LoadingMapUI", canvas.transform(), false);
    AddText("Label", loading.transform(), "LOADING MAP...");
    ui.LoadingMapUI = loading;

    // Without a lobby the room makes its own cover, fully transparent at first so that it does not
    // black out the screen. From here on the pointer is not null, which the dereference below
    // relies on.
    if (!blackCover) {
        engine::GameObject& cover = engine::UIBuilder::CreateElement("BlackCover", &canvas.transform());
        blackCover = &cover.AddComponent<engine::CanvasGroup>();
        blackCover->setAlpha(0.0f);
    }
    room.BlackCover = *blackCover;
    world.EndConstruction();
    return room;
}

}  // namespace game
