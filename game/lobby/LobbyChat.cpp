/*
 * Runs the lobby's chat panel on top of one chat client. Connect builds the client and registers
 * this object as its listener, and Update services it with the configured clock. Typed lines go
 * through SendChatMessage, which either sends them to the shown channel or hands slash commands to
 * RunCommand. Incoming messages are not drawn from the callback's arguments: ShowChannel rebuilds
 * the whole text from the channel the client stores. selectedChannelName ties these paths
 * together, deciding where a line goes and which channel is redrawn.
 */
#include "game/lobby/LobbyChat.h"

#include <charconv>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIBuilder.h"
#include "game/core/GameData.h"
#include "game/lobby/LobbyChatService.h"
#include "game/lobby/LobbyText.h"
#include "game/network/NetworkAccess.h"
#include "game/ui/UIReferences.h"
#include "game/ui/WidgetRefs.h"

namespace game {

namespace {

std::string NickName() {
    const realtime::RoomClient* client = FindRoomClient();
    return client ? client->nickName() : std::string();
}

/// Splits at the first of `separators`; the second part is empty when there is none.
std::pair<std::string, std::string> SplitFirst(const std::string& text, std::string_view separators) {
    // Drops just the separator it found: "Bob, hi" split at " ," gives "Bob" and " hi", with the
    // space kept for the caller to normalise.
    const size_t at = text.find_first_of(separators);
    if (at == std::string::npos) return {text, {}};
    return {text.substr(0, at), text.substr(at + 1)};
}

// Cuts at spaces and commas and skips empty pieces, so "a, b,,c" gives a, b and c, and a text of
// separators gives an empty list.
std::vector<std::string> SplitNames(const std::string& text) {
    std::vector<std::string> names;
    std::string current;
    for (char c : text) {
        if (c == ' ' || c == ',') {
            if (!current.empty()) names.push_back(std::move(current));
            // The string may have just been moved from; clearing it gives it a known state before
            // the next name is collected.
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) names.push_back(std::move(current));
    return names;
}

}  // namespace

void hv_LobbyChat::Start() { StartCoroutine(StartUp()); }

// Hides the panel and its button until OnConnected shows them. Without a configured service, or
// with chat switched off in the settings asset, the root is hidden and the component disabled.
engine::Routine hv_LobbyChat::StartUp() {
    SetText(m_widgets.userLabel, {});
    SetText(m_widgets.stateLabel, {});
    if (auto* l = m_widgets.userLabel.get()) l->gameObject().SetActive(true);
    if (auto* l = m_widgets.stateLabel.get()) l->gameObject().SetActive(true);
    SetShown(m_widgets.title, true);
    SetShown(m_widgets.chatPanel, false);
    SetShown(m_widgets.chatButton, false);
    // The service is known at once; the settings asset may still be loading on a cold start, so its switch
    // is read only once the asset is there.
    if (!LobbyChatService::Current().isSet()) {
        SetShown(m_widgets.root, false);
        setEnabled(false);
        co_return;
    }
    co_await engine::WaitUntil([] { return hv_GameData::isDataCached(); });
    const hv_GameData* data = GetGameData();
    // A settings asset that cannot be had counts as chat switched off.
    if (!data || !data->UseLobbyChat) {
        SetShown(m_widgets.root, false);
        setEnabled(false);
        co_return;
    }
    // Marks that start-up got through with chat enabled; it says nothing about channel
    // subscriptions. Disconnect clears it.
    subscribed = true;
}

void hv_LobbyChat::Update() {
    if (m_client) m_client->Service(LobbyChatService::Current().now());
    // Applied again on each update, so a change of ShowState takes effect without another call and
    // overrides the label activation done in StartUp.
    if (auto* l = m_widgets.stateLabel.get()) l->gameObject().SetActive(ShowState);
}

void hv_LobbyChat::OnDestroy() { Disconnect(); }

void hv_LobbyChat::Connect(const std::string& version) {
    const LobbyChatService& service = LobbyChatService::Current();
    if (!service.isSet()) return;
    if (m_client) {
        // The listener goes first, so that the old client's disconnection is not reported here
        // while its replacement is being made.
        m_client->RemoveListener(this);
        m_client->Disconnect();
        m_client.reset();
    }
    // The name comes from the room client, so that client must exist and carry its nick name
    // before Connect; otherwise the chat name is empty.
    const std::string nick = NickName();
    realtime::ChatClientSettings settings(nick, nick, version, service.address);
    m_client = std::make_unique<realtime::ChatClient>(settings, service.transport(settings), service.logger);
    // Registered before Connect, so events raised while connecting reach this object too.
    m_client->AddListener(this);
    m_client->Service(service.now());
    if (auto connected = m_client->Connect(); !connected)
        engine::Debug::LogWarningFormat("Lobby chat could not connect: {}", connected.error().message);
}

// The client object is kept after disconnecting: client() may still return one, so ask
// isConnected() before relying on the connection. Connect is what replaces it.
void hv_LobbyChat::Disconnect() {
    if (m_client) m_client->Disconnect();
    subscribed = false;
}

bool hv_LobbyChat::isConnected() const { return m_client && m_client->isConnected(); }

bool hv_LobbyChat::isConnectingOrConnected() const {
    return m_client && (m_client->state() == realtime::ChatState::Connecting || m_client->isConnected());
}

void hv_LobbyChat::SetShow() {
    // The flag mirrors the panel: it starts false with the panel hidden, and OnConnected sets
    // both, so the first press after connecting closes the panel.
    isShow = !isShow;
    SetShown(m_widgets.chatPanel, isShow);
}

void hv_LobbyChat::OnClickSend() {
    engine::InputField* field = m_widgets.input.get();
    if (!field) return;
    // Copied before the field is emptied. The field is emptied even when SendChatMessage then
    // drops the line.
    const std::string line = field->text();
    field->SetTextWithoutNotify("");
    SendChatMessage(line);
}

void hv_LobbyChat::SendChatMessage(const std::string& inputLine) {
    if (inputLine.empty() || !m_client) return;
    // The exact word "test" is a probe and not a chat line: it sends TestLength (2048) zero bytes
    // to the player's own user id. OnPrivateMessage logs the size of such a payload.
    if (inputLine == "test") {
        (void)m_client->SendPrivateMessage(m_client->userId(), realtime::Value(realtime::Bytes(TestLength, 0)), true);
        return;
    }
    const realtime::ChatChannel* selected = m_client->FindChannel(selectedChannelName);
    const bool isPrivate = selected && selected->isPrivate();
    // A backslash must be the very first character to make a command. Commands skip the
    // shown-channel check below, so \join works before any channel is shown.
    if (inputLine.front() != '\\') {
        const std::string line = LobbyText::Normalise(inputLine, LobbyText::MaxChatLineLength);
        if (line.empty()) return;
        if (!selected) {
            engine::Debug::LogWarning("No chat channel is shown: the line is not sent.");
            return;
        }
        if (isPrivate)
            (void)m_client->SendPrivateMessage(selected->partner(), realtime::Value(line));
        else
            (void)m_client->PublishMessage(selectedChannelName, realtime::Value(line));
        return;
    }
    const auto [command, argument] = SplitFirst(inputLine, " ");
    RunCommand(command, argument);
}

// Needs m_client to be set, which SendChatMessage checks before calling. An unknown command is
// logged, not sent as chat.
void hv_LobbyChat::RunCommand(const std::string& command, const std::string& argument) {
    auto invalid = [&] { engine::Debug::LogFormat("The command '{}' is invalid.", command); };
    if (command == "\\help") {
        PostHelpToCurrentChannel();
    } else if (command == "\\state") {
        const auto [number, text] = SplitFirst(argument, " ,");
        int32_t status = 0;
        const auto parsed = std::from_chars(number.data(), number.data() + number.size(), status);
        // The whole first word must be a number that fits: "2x" stops the parse at x, an overflow
        // sets ec, and an empty word is refused before the status is touched.
        if (number.empty() || parsed.ec != std::errc() || parsed.ptr != number.data() + number.size()) return invalid();
        realtime::ValueArray messages{realtime::Value(std::string("i am state ") + "0")};
        if (!text.empty()) messages.emplace_back(LobbyText::Normalise(text, LobbyText::MaxChatLineLength));
        (void)m_client->SetOnlineStatus(status, realtime::Value(std::move(messages)));
    } else if (command == "\\subscribe" || command == "\\s") {
        if (auto names = SplitNames(argument); !names.empty()) (void)m_client->Subscribe(names, 0);
    } else if (command == "\\unsubscribe" || command == "\\u") {
        if (auto names = SplitNames(argument); !names.empty()) (void)m_client->Unsubscribe(names);
    } else if (command == "\\clear") {
        if (realtime::ChatChannel* channel = m_client->FindChannel(selectedChannelName)) {
            // A private conversation is removed from the client, while a public channel is emptied
            // and stays subscribed.
            if (channel->isPrivate())
                m_client->RemovePrivateChannel(selectedChannelName);
            else
                channel->ClearMessages();
        }
    } else if (command == "\\msg") {
        // "\msg Bob hello there" arrives here as "Bob hello there" and splits into the user "Bob"
        // and the text "hello there". Nothing is sent if either part is empty.
        const auto [user, text] = SplitFirst(argument, " ,");
        const std::string line = LobbyText::Normalise(text, LobbyText::MaxChatLineLength);
        if (user.empty() || line.empty()) return;
        (void)m_client->SendPrivateMessage(user, realtime::Value(line));
    } else if (command == "\\join" || command == "\\j") {
        const std::vector<std::string> names = SplitNames(argument);
        if (names.empty()) return;
        const std::string& name = names.front();
        // A channel with a button is shown at once; for another one, OnSubscribed shows it when
        // the subscription is confirmed. Names after the first are ignored.
        if (ToggleOf(name))
            ShowChannel(name);
        else
            (void)m_client->Subscribe({name}, 0);
    } else {
        invalid();
    }
}

engine::Toggle* hv_LobbyChat::ToggleOf(const std::string& channel) const {
    // An entry whose toggle has been destroyed does not count, so callers get a live button or
    // null.
    for (const auto& [name, toggle] : m_widgets.channelToggles)
        if (name == channel && toggle.get()) return toggle.get();
    return nullptr;
}

void hv_LobbyChat::EnsureToggle(const std::string& channel) {
    if (ToggleOf(channel)) {
        engine::Debug::Log("Skipping creation for an existing channel toggle.");
        return;
    }
    // Without a button a private conversation could never be shown.
    engine::Transform* parent = m_widgets.privateToggles.get();
    if (!parent) return;
    auto& toggle = engine::UIBuilder::CreateElement("Channel" + channel, parent).AddComponent<engine::Toggle>();
    // The listener holds a Ref and its own copy of the name, since the button can outlive this
    // component. It reacts to switching on, not to the button being switched off.
    toggle.onValueChanged.AddListener([chat = engine::Ref<hv_LobbyChat>(this), channel](bool on) {
        if (hv_LobbyChat* c = chat.get(); c && on) c->ShowChannel(channel);
    });
    m_widgets.channelToggles.emplace_back(channel, &toggle);
}

std::string hv_LobbyChat::ChannelText(const realtime::ChatChannel& channel) const {
    std::string text;
    for (size_t i = 0; i < channel.messageCount(); ++i) {
        // Messages and senders are parallel lists: index i in one belongs to index i in the other.
        // A message that is not a string is shown through its ToString form.
        const realtime::Value& message = channel.messages()[i];
        const auto* line = message.TryGet<std::string>();
        text += LobbyText::Display(channel.senders()[i], LobbyText::MaxNameLength);
        text += ": ";
        text += LobbyText::Display(line ? *line : message.ToString(), LobbyText::MaxChatLineLength);
        text += '\n';
    }
    return text;
}

void hv_LobbyChat::ShowChannel(const std::string& channelName) {
    if (channelName.empty() || !m_client) return;
    const realtime::ChatChannel* channel = m_client->FindChannel(channelName);
    // An unknown channel leaves the selection and the displayed text as they were.
    if (!channel) {
        engine::Debug::LogFormat("ShowChannel failed to find channel: {}", channelName);
        return;
    }
    selectedChannelName = channelName;
    SetText(m_widgets.channelLabel, LobbyText::Display(ToUpperAscii(channelName), realtime::MaxChannelNameBytes));
    SetText(m_widgets.messages, ChannelText(*channel));
    // Set without notifying: a notification would run the listener from EnsureToggle and call
    // ShowChannel again.
    for (const auto& [name, toggle] : m_widgets.channelToggles)
        if (engine::Toggle* t = toggle.get()) t->SetIsOnWithoutNotify(name == channelName);
}

void hv_LobbyChat::AddMessageToSelectedChannel(const std::string& msg) {
    realtime::ChatChannel* channel = m_client ? m_client->FindChannel(selectedChannelName) : nullptr;
    if (!channel) {
        engine::Debug::LogFormat("AddMessageToSelectedChannel failed to find channel: {}", selectedChannelName);
        return;
    }
    // Stored in the client's channel instead of being written to the widget, so the line survives
    // later redraws. It is not published.
    channel->Add("Bot", realtime::Value(msg));
    ShowChannel(selectedChannelName);
}

void hv_LobbyChat::PostHelpToCurrentChannel() {
    // Appended to the widget alone, so the next ShowChannel replaces it. The text skips
    // LobbyText::Display because its colour tags are meant to work.
    if (engine::Text* t = m_widgets.messages.get()) t->setText(t->text() + std::string(HelpText));
}

// ---- Chat service events ----

void hv_LobbyChat::OnConnected() {
    if (!ChannelsToJoinOnConnect.empty()) (void)m_client->Subscribe(ChannelsToJoinOnConnect, HistoryLengthToFetch);
    SetText(m_widgets.userLabel, "Connected as " + LobbyText::Display(NickName(), LobbyText::MaxNameLength));
    isShow = true;
    SetShown(m_widgets.chatPanel, true);
    SetShown(m_widgets.chatButton, true);
    (void)m_client->SetOnlineStatus(realtime::ChatUserStatus::Online);
    SetText(m_widgets.channelLabel, LobbyText::Display(ToUpperAscii(selectedChannelName), 64));
    engine::Debug::Log("Lobby Chat connected");
}

void hv_LobbyChat::OnDisconnected(realtime::ClientDisconnectCause) { engine::Debug::Log("Lobby chat disconnected"); }

void hv_LobbyChat::OnChatStateChange(realtime::ChatState state) {
    SetText(m_widgets.stateLabel, realtime::ToString(state));
}

// Greets each joined channel, then shows the first one joined: channels A and B with results false
// and true show B. If none was joined, the empty name makes ShowChannel return and the selection
// stays.
void hv_LobbyChat::OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>& results) {
    std::string first;
    for (size_t i = 0; i < channels.size(); ++i) {
        // A channel without a matching result counts as joined.
        if (i < results.size() && !results[i]) continue;
        (void)m_client->PublishMessage(channels[i], realtime::Value("says 'hi'."));
        if (first.empty()) first = channels[i];
    }
    ShowChannel(first);
}

void hv_LobbyChat::OnUnsubscribed(const std::vector<std::string>& channels) {
    for (const std::string& name : channels) {
        auto& toggles = m_widgets.channelToggles;
        auto it = std::find_if(toggles.begin(), toggles.end(), [&](const auto& entry) { return entry.first == name; });
        if (it == toggles.end()) {
            engine::Debug::LogFormat(
                    "Can't unsubscribe from channel '{}' because you are currently not subscribed to it.", name);
            continue;
        }
        // The button is destroyed before its entry is erased, because erasing invalidates the
        // iterator that leads to it.
        if (engine::Toggle* t = it->second.get()) engine::Destroy(t->gameObject());
        toggles.erase(it);
        engine::Debug::LogFormat("Unsubscribed from channel '{}'.", name);
        // When the shown channel goes, the first remaining button's channel takes its place; with
        // no button left, the old selection stays.
        if (name == selectedChannelName && !toggles.empty()) {
            ShowChannel(toggles.front().first);
            if (engine::Toggle* t = toggles.front().second.get()) t->SetIsOnWithoutNotify(true);
        }
    }
}

void hv_LobbyChat::OnGetMessages(const std::string& channel, const std::vector<std::string>&,
                                 const std::vector<realtime::Value>&) {
    // The arguments are not needed, as ShowChannel reads the stored channel. Messages for other
    // channels appear when those are shown.
    if (channel == selectedChannelName) ShowChannel(channel);
}

void hv_LobbyChat::OnPrivateMessage(const std::string&, const realtime::Value& message,
                                    const std::string& channelName) {
    // Makes the button before anything else, so a new conversation can be opened, but does not
    // switch to it: the player's current channel stays shown.
    EnsureToggle(channelName);
    if (const auto* bytes = message.TryGet<realtime::Bytes>())
        engine::Debug::LogFormat("Message with byte[].Length: {}", bytes->size());
    if (channelName == selectedChannelName) ShowChannel(channelName);
}

void hv_LobbyChat::OnStatusUpdate(const std::string& user, int32_t status, bool, const realtime::Value& message) {
    engine::Debug::LogWarningFormat("status: {} is {}. Msg:{}", user, status, message.ToString());
}

}  // namespace game
