/*
 * Holds the state of a redirected join and of the way home, while the caller does the dialling and
 * sending. Begin arms a dial, TakeAddressToDial hands out the address, MessagesOnArrival gives
 * what to send, and SettleAnswer or Failure ends the redirect. Ending it leaves the away flag set,
 * which lets ReturnHome start afterwards.
 */
#include "realtime/client/RedirectFollower.h"

namespace realtime {

bool RedirectFollower::Begin(const RoomRedirect& redirect, const AnyMessage& request) {
    if (m_redirect) {
        // Passed on by the room server: the request sent there is the one redirected.
        if (m_hops >= MaxHops || redirect.operation != TypeOf(RequestThere())) return false;
        // Must come before m_redirect is replaced, as RequestThere reads the room name of the old
        // redirect.
        m_request = RequestThere();
        m_redirect = redirect;
        // Keeps the game's own operation: a JoinRandomRoom sent on as JoinRoom is still reported
        // as JoinRandomRoom.
        m_redirect->operation = m_operation;
    } else {
        if (TypeOf(request) != redirect.operation) return false;
        m_request = request;
        m_operation = redirect.operation;
        m_redirect = redirect;
    }
    ++m_hops;
    m_dialPending = true;
    return true;
}

std::optional<std::string> RedirectFollower::TakeAddressToDial() {
    if (!m_redirect || !m_dialPending) return std::nullopt;
    m_dialPending = false;
    m_away = true;
    return m_redirect->address;
}

void RedirectFollower::StartAtHome(std::string address) {
    Reset();
    m_home = std::move(address);
    m_away = false;
    ArrivedHome();
}

bool RedirectFollower::ReturnHome() {
    // A redirect still in flight must be settled or failed first.
    if (!m_away || m_redirect) return false;
    m_away = false;
    m_returning = true;
    m_homeDialPending = true;
    return true;
}

std::optional<std::string> RedirectFollower::TakeHomeToDial() {
    if (!m_homeDialPending) return std::nullopt;
    m_homeDialPending = false;
    return m_home;
}

AnyMessage RedirectFollower::RequestThere() const {
    const std::string& room = m_redirect->roomName;
    return std::visit(
            [&](const auto& m) -> AnyMessage {
                using T = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<T, JoinRandomRoom>) {
                    // The lobby chose the room: join it by name.
                    return JoinRoom{room, std::string(), false, m.playerProperties};
                } else if constexpr (std::is_same_v<T, CreateRoom> || std::is_same_v<T, JoinOrCreateRoom> ||
                                     std::is_same_v<T, JoinRoom>) {
                    T again = m;
                    again.roomName = room;
                    return again;
                } else {
                    return m;
                }
            },
            m_request);
}

std::vector<AnyMessage> RedirectFollower::MessagesOnArrival() const {
    if (!m_redirect) return {};
    return {RedeemTicket{m_redirect->ticket}, RequestThere()};
}

bool RedirectFollower::SettleAnswer(AnyMessage& message) {
    if (!m_redirect) return false;
    if (std::holds_alternative<RoomJoined>(message)) {
        Reset();
        return true;
    }
    auto* error = std::get_if<OperationError>(&message);
    // Errors for other operations pass through untouched and leave the redirect active.
    if (!error || error->operation != TypeOf(RequestThere())) return false;
    error->operation = m_operation;
    Reset();
    return true;
}

AnyMessage RedirectFollower::Failure(ErrorCode code, std::string text) {
    OperationError error;
    // Read before Reset, which clears m_redirect; without a redirect the failure is reported as
    // JoinRoom.
    error.operation = m_redirect ? m_operation : MessageType::JoinRoom;
    error.code = code;
    error.message = std::move(text);
    Reset();
    return error;
}

}  // namespace realtime
