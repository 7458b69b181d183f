#pragma once
// The lobby's text chat on the chat service: public channels, the shown channel, slash commands.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "realtime/client/chat/ChatClient.h"

namespace engine {
class GameObject;
class InputField;
class Text;
class Toggle;
class Transform;
}  // namespace engine

namespace game {

/// The lobby chat. The lobby connects it once the service's lobby is joined and disconnects it before a room
/// is created or entered. Everything other players wrote (names, channel names, messages) is shown escaped
/// and bounded; a line sent is bounded too.
class hv_LobbyChat : public engine::Behaviour, private realtime::ChatListener {
public:
    std::vector<std::string> ChannelsToJoinOnConnect{"Lobby"};
    int HistoryLengthToFetch = 10;
    std::string selectedChannelName;
    bool ShowState = true;
    bool isShow = false;
    bool subscribed = false;
    static constexpr size_t TestLength = 2048;
    static constexpr std::string_view HelpText =
            "-- HELP --\n"
            "<color=#E07B00>\\subscribe</color> <color=green><list of channelnames></color> subscribes channels.\n"
            "<color=#E07B00>\\unsubscribe</color> <color=green><list of channelnames></color> leaves channels.\n"
            "<color=#E07B00>\\msg</color> <color=green><username></color> <color=green><message></color> sends a "
            "private message.\n"
            "<color=#E07B00>\\clear</color> clears the current chat tab.\n"
            "<color=#E07B00>\\join</color> <color=green><channelname></color> shows or joins a channel.\n"
            "<color=#E07B00>\\state</color> <color=green><stateIndex></color> <color=green><message></color> sets "
            "the online state.\n"
            "<color=#E07B00>\\help</color> shows this help.";

    /// Wiring done by the lobby scene.
    struct Widgets {
        engine::Ref<engine::GameObject> root, chatButton, chatPanel, title;
        engine::Ref<engine::InputField> input;
        engine::Ref<engine::Text> messages, channelLabel, stateLabel, userLabel;
        /// Channel buttons by channel name, in the scene's order.
        std::vector<std::pair<std::string, engine::Ref<engine::Toggle>>> channelToggles;
        /// Where the button of a private conversation goes when its first message arrives (none: no button).
        engine::Ref<engine::Transform> privateToggles;
    };
    void setWidgets(Widgets widgets) { m_widgets = std::move(widgets); }

    /// Connects a new chat client (the previous one is disconnected and dropped first) as the nick name, with
    /// `version` as the application version; nothing without a chat service.
    void Connect(const std::string& version);
    /// Disconnects the chat client and stops listening.
    void Disconnect();
    /// The chat client exists and is connected.
    bool isConnected() const;
    /// The chat client exists and is connecting or connected.
    bool isConnectingOrConnected() const;
    realtime::ChatClient* client() const { return m_client.get(); }

    /// Opens or closes the chat panel.
    void SetShow();
    /// The send button: sends the input field's text and empties it.
    void OnClickSend();
    void SendChatMessage(const std::string& inputLine);
    void ShowChannel(const std::string& channelName);
    void AddMessageToSelectedChannel(const std::string& msg);
    void PostHelpToCurrentChannel();
    /// The text the message widget shows for a channel (escaped, each line bounded).
    std::string ChannelText(const realtime::ChatChannel& channel) const;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationQuit() override { Disconnect(); }

private:
    engine::Routine StartUp();
    void RunCommand(const std::string& command, const std::string& argument);
    engine::Toggle* ToggleOf(const std::string& channel) const;
    /// The channel's button, made for a private conversation that has none yet.
    void EnsureToggle(const std::string& channel);
    // realtime::ChatListener
    void OnConnected() override;
    void OnDisconnected(realtime::ClientDisconnectCause cause) override;
    void OnChatStateChange(realtime::ChatState state) override;
    void OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>& results) override;
    void OnUnsubscribed(const std::vector<std::string>& channels) override;
    void OnGetMessages(const std::string& channel, const std::vector<std::string>& senders,
                       const std::vector<realtime::Value>& messages) override;
    void OnPrivateMessage(const std::string& sender, const realtime::Value& message,
                          const std::string& channelName) override;
    void OnStatusUpdate(const std::string& user, int32_t status, bool gotMessage,
                        const realtime::Value& message) override;

    Widgets m_widgets;
    std::unique_ptr<realtime::ChatClient> m_client;
};

}  // namespace game
