#pragma once
#include <optional>
#include <string>
#include <vector>

#include "realtime/protocol/Messages.h"

namespace realtime {

/// How a RoomClient follows a RoomRedirect without the game noticing: the join request it was answering is
/// kept, the client moves its session to the redirect's address, redeems the ticket there and sends the
/// request again for the redirect's room. The game sees the one RoomJoined, or the refusal under the
/// operation it asked for.
///
/// It also keeps the way back: the server the session started on is the client's home (its lobby, and the
/// only server that takes creates and joins without a ticket). Out of rooms on a server a redirect led to,
/// the client goes back there; a chain of redirects leads back to that first server.
class RedirectFollower {
public:
    /// Takes a redirect of `request` (the join in flight), or a further redirect of the request sent again
    /// (a room server may pass it on once more); false when it answers neither, or after MaxHops redirects.
    bool Begin(const RoomRedirect& redirect, const AnyMessage& request);
    static constexpr int MaxHops = 4;
    /// Following a redirect: between Begin and the answer to the request sent again.
    bool isActive() const { return m_redirect.has_value(); }
    /// The address to move the session to, once per redirect.
    std::optional<std::string> TakeAddressToDial();
    /// What goes to the room server once it accepted the session: the ticket, then the request.
    std::vector<AnyMessage> MessagesOnArrival() const;
    /// The room server's answer to the request sent again: an OperationError is given the operation the
    /// game asked for. Ends the redirect when it is that answer; true then.
    bool SettleAnswer(AnyMessage& message);
    /// The redirect failed before the request could go out again: the refusal the game is given.
    AnyMessage Failure(ErrorCode code, std::string text);
    /// Ends the redirect in flight (the way home stays).
    void Reset() {
        m_redirect.reset();
        m_dialPending = false;
        m_hops = 0;
    }

    /// A new session starts at `address`: that is home now, and nothing is in flight.
    void StartAtHome(std::string address);
    /// The session is on a server a redirect led to (from dialling it until the way home starts).
    bool isAway() const { return m_away; }
    /// Out of rooms away from home: the way back starts. False when at home already.
    bool ReturnHome();
    /// Between ReturnHome and ArrivedHome.
    bool isReturningHome() const { return m_returning; }
    /// The home address to move the session to, once per ReturnHome.
    std::optional<std::string> TakeHomeToDial();
    /// Home answered the session (accepted or not), or the way back was lost.
    void ArrivedHome() {
        m_returning = false;
        m_homeDialPending = false;
    }

private:
    /// The request as it goes to the room server.
    AnyMessage RequestThere() const;

    std::optional<RoomRedirect> m_redirect;
    AnyMessage m_request;
    MessageType m_operation = MessageType::JoinRoom;  // what the game asked for
    bool m_dialPending = false;
    int m_hops = 0;

    std::string m_home;
    bool m_away = false;
    bool m_returning = false;
    bool m_homeDialPending = false;
};

}  // namespace realtime
