#pragma once
// The chat service (its own port): channels with history, private messages, online status.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "realtime/protocol/ErrorCode.h"
#include "realtime/protocol/Limits.h"
#include "realtime/protocol/MessageType.h"
#include "realtime/protocol/Value.h"

namespace realtime {

/// First message of a chat session. Answered by ChatConnectResult.
struct ChatConnect {
    static constexpr MessageType Type = MessageType::ChatConnect;
    uint32_t protocolVersion = ProtocolVersion;
    std::string userId;  // the identity others see as sender
    std::string nickName;
    std::string appVersion;  // chat users of different versions never meet

    template <class V>
    bool Visit(V& v) {
        return v.UInt("protocolVersion", protocolVersion, 0, 0xFFFFFFFFu) &&
               v.Text("userId", userId, MaxUserIdBytes, 1) && v.Text("nickName", nickName, MaxNickNameBytes) &&
               v.Text("appVersion", appVersion, MaxAppVersionBytes, 1);
    }
};

struct ChatConnectResult {
    static constexpr MessageType Type = MessageType::ChatConnectResult;
    ErrorCode result = ErrorCode::Ok;
    std::string message;
    double serverTime = 0.0;

    template <class V>
    bool Visit(V& v) {
        return v.Enum("result", result) && v.Text("message", message, MaxNoticeTextBytes) &&
               v.Double("serverTime", serverTime);
    }
};

/// Subscribe to public channels; each subscribed channel then gets its last historyCount messages as
/// ChatMessages (several frames when they do not fit one).
struct ChatSubscribe {
    static constexpr MessageType Type = MessageType::ChatSubscribe;
    std::vector<std::string> channels;
    int32_t historyCount = 0;  // 0..MaxChatHistory

    template <class V>
    bool Visit(V& v) {
        return v.TextList("channels", channels, MaxChatChannelsPerRequest, MaxChannelNameBytes, 1) &&
               v.Int("historyCount", historyCount, 0, MaxChatHistory);
    }
};

struct ChatChannelResult {
    std::string channel;
    ErrorCode result = ErrorCode::Ok;

    template <class V>
    bool Visit(V& v) {
        return v.Text("channel", channel, MaxChannelNameBytes, 1) && v.Enum("result", result);
    }
};

/// One result per requested channel, in request order.
struct ChatSubscribed {
    static constexpr MessageType Type = MessageType::ChatSubscribed;
    std::vector<ChatChannelResult> results;

    template <class V>
    bool Visit(V& v) {
        return v.List("results", results, MaxChatChannelsPerRequest);
    }
};

struct ChatUnsubscribe {
    static constexpr MessageType Type = MessageType::ChatUnsubscribe;
    std::vector<std::string> channels;

    template <class V>
    bool Visit(V& v) {
        return v.TextList("channels", channels, MaxChatChannelsPerRequest, MaxChannelNameBytes, 1);
    }
};

struct ChatUnsubscribed {
    static constexpr MessageType Type = MessageType::ChatUnsubscribed;
    std::vector<std::string> channels;

    template <class V>
    bool Visit(V& v) {
        return v.TextList("channels", channels, MaxChatChannelsPerRequest, MaxChannelNameBytes, 1);
    }
};

/// Publish to a subscribed channel; every subscriber (the sender included) gets it as ChatMessages.
struct ChatPublish {
    static constexpr MessageType Type = MessageType::ChatPublish;
    std::string channel;
    Value message;  // encoded size <= MaxChatMessageBytes

    template <class V>
    bool Visit(V& v) {
        return v.Text("channel", channel, MaxChannelNameBytes, 1) && v.Any("message", message, MaxChatMessageBytes);
    }
};

struct ChatEntry {
    std::string sender;  // user id, stamped by the server
    Value message;
    uint32_t messageId = 0;  // per channel, increasing

    template <class V>
    bool Visit(V& v) {
        return v.Text("sender", sender, MaxUserIdBytes, 1) && v.Any("message", message, MaxChatMessageBytes) &&
               v.UInt("messageId", messageId, 0, 0xFFFFFFFFu);
    }
};

/// Messages of one channel, oldest first (history on subscribe, then live ones).
struct ChatMessages {
    static constexpr MessageType Type = MessageType::ChatMessages;
    std::string channel;
    std::vector<ChatEntry> entries;

    template <class V>
    bool Visit(V& v) {
        return v.Text("channel", channel, MaxChannelNameBytes, 1) && v.List("entries", entries, MaxChatBatch);
    }
};

/// A private message to one user (online or not: UserNotFound when not connected).
struct ChatPrivateMessage {
    static constexpr MessageType Type = MessageType::ChatPrivateMessage;
    std::string targetUserId;
    Value message;                  // encoded size <= MaxChatMessageBytes
    bool forwardToWebhook = false;  // accepted and ignored by our server

    template <class V>
    bool Visit(V& v) {
        return v.Text("targetUserId", targetUserId, MaxUserIdBytes, 1) &&
               v.Any("message", message, MaxChatMessageBytes) && v.Bool("forwardToWebhook", forwardToWebhook);
    }
};

/// Delivered to the target and echoed to the sender. channelName is "<receiver>:<partner>" as seen by
/// the receiver of this frame; use senderUserId / targetUserId rather than splitting it.
struct ChatPrivateMessageReceived {
    static constexpr MessageType Type = MessageType::ChatPrivateMessageReceived;
    std::string senderUserId;  // stamped by the server
    std::string targetUserId;
    std::string channelName;
    Value message;

    template <class V>
    bool Visit(V& v) {
        return v.Text("senderUserId", senderUserId, MaxUserIdBytes, 1) &&
               v.Text("targetUserId", targetUserId, MaxUserIdBytes, 1) &&
               v.Text("channelName", channelName, MaxPrivateChannelNameBytes, 1) &&
               v.Any("message", message, MaxChatMessageBytes);
    }
};

/// Set one's online status. message nil: the status message stays as it is. friends, when present, replaces the list
/// of users whose status updates this user receives.
struct ChatSetStatus {
    static constexpr MessageType Type = MessageType::ChatSetStatus;
    int32_t status = 0;
    Value message;  // encoded size <= MaxChatMessageBytes
    std::optional<std::vector<std::string>> friends;

    template <class V>
    bool Visit(V& v) {
        return v.Int("status", status, -0x7FFFFFFF - 1, 0x7FFFFFFF) && v.Any("message", message, MaxChatMessageBytes) &&
               v.Optional("friends", friends, [](V& w, std::vector<std::string>& list) {
                   return w.TextList("friends", list, MaxStatusFriends, MaxUserIdBytes, 1);
               });
    }
};

/// Sent to users who follow `userId`.
struct ChatStatusUpdate {
    static constexpr MessageType Type = MessageType::ChatStatusUpdate;
    std::string userId;
    int32_t status = 0;
    bool gotMessage = false;  // false: message is nil and the previous message stands
    Value message;

    template <class V>
    bool Visit(V& v) {
        return v.Text("userId", userId, MaxUserIdBytes, 1) && v.Int("status", status, -0x7FFFFFFF - 1, 0x7FFFFFFF) &&
               v.Bool("gotMessage", gotMessage) && v.Any("message", message, MaxChatMessageBytes);
    }
};

/// A refused chat operation; the session stays open.
struct ChatError {
    static constexpr MessageType Type = MessageType::ChatError;
    MessageType operation = MessageType::ChatConnect;
    ErrorCode code = ErrorCode::Unknown;
    std::string message;

    template <class V>
    bool Visit(V& v) {
        return v.Enum("operation", operation) && v.Enum("code", code) && v.Text("message", message, MaxNoticeTextBytes);
    }
};

}  // namespace realtime
