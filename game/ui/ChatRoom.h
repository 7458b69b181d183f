#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/input/KeyCode.h"
#include "engine/ui/Event.h"
#include "game/core/ManagedBehaviour.h"
#include "realtime/scene/NetworkTypes.h"

namespace engine {
class GameObject;
class InputField;
class Text;
}  // namespace engine

namespace game {

/// Fixed scene view id of the in-match chat's networked object (the same on every client).
inline constexpr int32_t ChatRoomViewID = 910;

/// The in-match chat: opens and closes the input line, sends a typed line to everybody or to the own side
/// through the remote call "Chat", keeps the last lines and shows them in the chat text, which fades out after
/// a few seconds of silence. While the input line is open the settings asset's isChating is set and the
/// game's input facade is blocked (Blocker::Chat), so movement, weapons and the menu keys rest.
///
/// Side-only lines are addressed by the room service to the sender's side alone (RpcTarget::TeamViaServer):
/// the other side's clients never receive them. A receiver still drops a side-only line whose sender is not
/// on its side.
class hv_ChatRoom : public hv_ManagedBehaviour {
public:
    HV_MANAGED_HOOKS(hv_ChatRoom)

    enum class MessageTarget : int32_t { All = 0, Team = 1 };

    /// The scene's chat; null when there is none.
    static hv_ChatRoom* Instance();

    engine::KeyCode AllKey = engine::KeyCode::T;
    engine::KeyCode TeamKey = engine::KeyCode::Y;
    /// Most lines kept.
    int MaxMsn = 7;
    /// Kept lines (markup, other players' parts escaped), oldest first.
    std::vector<std::string> messages;
    MessageTarget messageTarget = MessageTarget::All;
    /// The interface's parts, set by the scene builder.
    engine::Ref<engine::GameObject> InputUI;
    engine::Ref<engine::InputField> m_InputField;
    engine::Ref<engine::Text> ChatText;

    /// Opens the input line, or closes it sending what was typed.
    void SetChat();
    /// Closes the input line and sends `txt` (on one line, bounded) when anything is left of it; the input
    /// line's submission. Nothing is sent for an empty line or outside rooms.
    void SetChat(const std::string& txt);
    /// The receiver of the remote call "Chat"(newLine, mt): mt 0 everybody, 1 the own side; other values and
    /// side-only lines from another side are dropped.
    void Chat(std::string newLine, int32_t mt, const realtime::MessageInfo& info);
    /// Appends a line of the game's own (markup allowed: callers escape what they insert), shows the chat.
    void AddLine(const std::string& newLine);
    /// Rebuilds the chat text from the kept lines.
    void Refresh();
    /// Fades the chat text out (to 0 over 2 s).
    void HideChat();
    bool isOpen() const { return m_open; }

protected:
    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void Open();
    /// Closes the input line; returns what was typed.
    std::string Close();
    void Append(std::string line);
    void ShowChat();

    bool m_open = false;
    engine::ListenerId m_submitListener = 0;
};

std::string_view ToString(hv_ChatRoom::MessageTarget target);

/// Builds the chat into the active scene: the networked "ChatRoom" object (view ChatRoomViewID) and its
/// widgets under the in-match interface's "Chat" slot ("ChatText", "ChatInput/ChatInputField"), or on a canvas
/// of their own when the scene has no interface.
hv_ChatRoom& BuildChatRoom();

}  // namespace game
