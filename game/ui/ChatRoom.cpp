/*
 * Runs the chat's input line and its list of shown lines. A key press picks the target and opens
 * the line; the field's submission or the Return key closes it and sends the text by remote call.
 * On the receiving side Chat() checks the target, adds the sender's name and hands the line to
 * Append(), which trims the list, redraws it and restarts the fade timer. The game's own lines
 * enter through AddLine() and skip those checks. The settings flag and the input block change
 * together with m_open, so opening and closing must go through Open() and Close().
 */
#include "game/ui/ChatRoom.h"

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilder.h"
#include "game/core/GameData.h"
#include "game/core/GameInput.h"
#include "game/core/GameTexts.h"
#include "game/core/SceneInstance.h"
#include "game/network/Extensions.h"
#include "game/network/PropertyReaders.h"
#include "game/ui/PlayerText.h"
#include "game/ui/UIReferences.h"
#include "realtime/scene/Network.h"
#include "realtime/scene/NetworkView.h"

namespace game {

namespace {

constexpr float HideDelay = 5.0f;    // s of silence before the chat fades out
constexpr float FadeInTime = 0.3f;   // s
constexpr float FadeOutTime = 2.0f;  // s

void SetChatting(bool chatting) {
    if (hv_GameData* data = hv_GameData::Instance()) data->isChating = chatting;
    hv_Game::Input::SetBlock(Blocker::Chat, chatting);
}

// Falls back to a fixed word when the sender cannot be looked up, and to the actor number when the
// nickname is empty, as in "Player 3".
std::string SenderName(realtime::NetworkPlayer sender) {
    const std::optional<realtime::Player> player = sender.Get();
    if (!player) return "anonymous";
    if (player->nickName.empty()) return fmt::format("Player {}", player->actorNumber);
    return DisplayPlayerText(player->nickName, MaxShownNameLength);
}

}  // namespace

std::string_view ToString(hv_ChatRoom::MessageTarget target) {
    return target == hv_ChatRoom::MessageTarget::Team ? "Team" : "All";
}

hv_ChatRoom* hv_ChatRoom::Instance() { return SceneInstance<hv_ChatRoom>(); }

void hv_ChatRoom::Awake() {
    hv_ManagedBehaviour::Awake();
    // The name must match the one SetChat() passes to RPC(), or a sent line finds no receiver.
    RegisterRpc("Chat", &hv_ChatRoom::Chat);
    DefineInvokable("HideChat", [this] { HideChat(); });
    // The flag lives in the shared settings, so it is put into a known state before the first key
    // is read.
    SetChatting(false);
    Invoke("HideChat", HideDelay);
}

void hv_ChatRoom::Start() {
    // An id of 0 means that no listener is registered yet; a second one would handle each
    // submission twice.
    if (auto* field = m_InputField.get(); field && m_submitListener == 0)
        m_submitListener = field->onSubmit.AddListener([this](const std::string& text) {
            // If the Return key path has already closed the line, m_open is false and the late
            // submission is ignored.
            if (m_open) SetChat(text);
        });
    AddLine(std::string(hv_GameTexts::OpenChatStart));
}

void hv_ChatRoom::OnDisable() {
    // An open input line must not leave the game's input blocked once the chat is gone.
    if (m_open) Close();
    hv_ManagedBehaviour::OnDisable();
}

void hv_ChatRoom::OnUpdate() {
    if (!m_open) {
        if (hv_Game::Input::GetKeyDown(AllKey)) {
            // The target is stored on opening and read on sending, so the key that opened the line
            // decides where the text goes.
            messageTarget = MessageTarget::All;
            SetChat();
        } else if (hv_Game::Input::GetKeyDown(TeamKey)) {
            messageTarget = MessageTarget::Team;
            SetChat();
        }
        return;
    }
    // The facade is blocked by the chat itself while open: its own keys are read from the engine.
    if (engine::Input::GetKeyDown(engine::KeyCode::Return) || engine::Input::GetKeyDown(engine::KeyCode::KeypadEnter))
        SetChat();
}

// ---------------------------------------------------------------------------------------------- input line

void hv_ChatRoom::SetChat() {
    if (!m_open) {
        Open();
        return;
    }
    auto* field = m_InputField.get();
    SetChat(field ? field->text() : std::string());
}

void hv_ChatRoom::Open() {
    m_open = true;
    SetChatting(true);
    if (auto* ui = InputUI.get()) ui->SetActive(true);
    if (auto* field = m_InputField.get()) {
        field->SetTextWithoutNotify("");
        field->ActivateInputField();
    }
}

std::string hv_ChatRoom::Close() {
    std::string typed;
    // Cleared before the field loses focus, so that a submission raised by that is refused by the
    // listener from Start().
    m_open = false;
    SetChatting(false);
    if (auto* field = m_InputField.get()) {
        // Read before the field is emptied below, or there would be nothing left to return.
        typed = field->text();
        // Taking the focus away ends the edit; it does not submit a second time.
        field->DeactivateInputField();
        field->SetTextWithoutNotify("");
    }
    if (auto* ui = InputUI.get()) ui->SetActive(false);
    return typed;
}

void hv_ChatRoom::SetChat(const std::string& txt) {
    // One close and at most one send, whichever of the field's submission and the Return key comes first.
    if (m_open) Close();
    const std::string line = OneLineText(txt, MaxChatLineLength);
    // The input line is already closed here, so an empty text or a missing connection just
    // discards what was typed.
    if (line.empty() || !isConnected()) return;
    realtime::NetworkView* view = networkView();
    if (!view) {
        engine::Debug::LogError("The chat has no networked view: line not sent.");
        return;
    }
    const realtime::RpcTarget to =
            messageTarget == MessageTarget::Team ? realtime::RpcTarget::TeamViaServer : realtime::RpcTarget::All;
    // The target travels along as a number so that the receiver can label the line and check the
    // side itself.
    view->RPC("Chat", to, line, static_cast<int32_t>(messageTarget));
}

// ---------------------------------------------------------------------------------------------- lines

void hv_ChatRoom::Chat(std::string newLine, int32_t mt, const realtime::MessageInfo& info) {
    // Checked before the cast, because the number comes from another client and may match no
    // enumerator.
    if (mt != static_cast<int32_t>(MessageTarget::All) && mt != static_cast<int32_t>(MessageTarget::Team)) {
        WarnOnce(fmt::format("Chat line from actor {} dropped: unknown target {}", info.sender.actorNumber(), mt));
        return;
    }
    const auto target = static_cast<MessageTarget>(mt);
    if (target == MessageTarget::Team &&
        hv_Extensions::GetPlayerTeam(info.sender) != hv_Extensions::GetPlayerTeam(realtime::Network::localPlayer()))
        return;
    // With an empty nickname and actor number 3, the side-only text "go" becomes "[TEAM] [Player
    // 3]:go".
    Append(fmt::format("[{0}] [{1}]:{2}", ToUpperAscii(ToString(target)), SenderName(info.sender),
                       DisplayPlayerText(newLine, MaxChatLineLength)));
}

void hv_ChatRoom::AddLine(const std::string& newLine) { Append(newLine); }

void hv_ChatRoom::Append(std::string line) {
    messages.push_back(std::move(line));
    // A limit of zero or less keeps no lines; a negative one cast directly to size_t would become
    // huge and keep them all. With 7, the eighth line pushes out the oldest.
    const size_t keep = MaxMsn > 0 ? static_cast<size_t>(MaxMsn) : 0;
    while (messages.size() > keep) messages.erase(messages.begin());
    Refresh();
    ShowChat();
}

void hv_ChatRoom::Refresh() {
    auto* text = ChatText.get();
    if (!text) return;
    std::string all;
    for (const std::string& line : messages) all += line + "\n";
    text->setText(std::move(all));
}

void hv_ChatRoom::ShowChat() {
    // The pending hide is cancelled first, or the timer of an earlier line would fade the chat
    // before this one had its full 5 s.
    CancelInvoke("HideChat");
    if (auto* text = ChatText.get()) text->CrossFadeAlpha(1.0f, FadeInTime);
    Invoke("HideChat", HideDelay);
}

void hv_ChatRoom::HideChat() {
    if (auto* text = ChatText.get()) text->CrossFadeAlpha(0.0f, FadeOutTime);
}

// ---------------------------------------------------------------------------------------------- scene

hv_ChatRoom& BuildChatRoom() {
    engine::World& world = engine::World::current();
    // Creation hooks wait for EndConstruction(), so the chat has its widget references before
    // Awake() and Start() run.
    world.BeginConstruction();
    hv_UIReferences* ui = hv_UIReferences::Instance();
    engine::GameObject* slot = ui ? ui->Slot("Chat") : nullptr;
    engine::Transform* parent = slot ? &slot->transform() : &engine::UIBuilder::CreateCanvas("ChatUI", 20).transform();

    engine::GameObject& textObject = engine::UIBuilder::CreateElement("ChatText", parent);
    auto& text = textObject.AddComponent<engine::Text>();
    engine::GameObject& input = engine::UIBuilder::CreateElement("ChatInput", parent);
    engine::GameObject& fieldObject = engine::UIBuilder::CreateElement("ChatInputField", &input.transform());
    auto& field = fieldObject.AddComponent<engine::InputField>();
    field.setCharacterLimit(static_cast<int>(MaxChatLineLength));
    // Starts hidden to agree with m_open, which is false at first.
    input.SetActive(false);

    engine::GameObject& object = engine::GameObject::Create("ChatRoom");
    object.AddComponent<realtime::NetworkView>().setViewID(ChatRoomViewID);
    auto& chat = object.AddComponent<hv_ChatRoom>();
    chat.ChatText = text;
    chat.InputUI = input;
    chat.m_InputField = field;
    world.EndConstruction();
    return chat;
}

}  // namespace game
