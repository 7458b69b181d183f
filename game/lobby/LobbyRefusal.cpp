/*
 * Turns a refusal code into the sentence shown to the player, falling back to the service's own
 * text for codes without a fixed one.
 */
#include "game/lobby/LobbyRefusal.h"

#include "game/lobby/LobbyText.h"

namespace game {

std::string LobbyRefusal::Text(realtime::ErrorCode code, const std::string& serviceText) {
    using realtime::ErrorCode;
    // These codes ignore serviceText, so the player reads the same wording whatever the service
    // wrote.
    switch (code) {
    case ErrorCode::WrongPassword: return WrongPassword;
    case ErrorCode::PasswordRequired: return "This room asks for a password.";
    case ErrorCode::RoomFull: return "The room is full.";
    case ErrorCode::RoomClosed: return "The room is closed.";
    case ErrorCode::RoomNotFound: return "This room doesn't exist any more.";
    case ErrorCode::RoomAlreadyExists: return "A room with this name exists already.";
    case ErrorCode::NickNameTaken: return "A player with your name is in this room already.";
    case ErrorCode::RateLimited: return "Too many rooms created: wait a moment.";
    case ErrorCode::ServerFull: return "The server is full.";
    case ErrorCode::NotConnected: return "Not connected to the server.";
    default: break;
    }
    // Display bounds the service's text with a limit of 120; if nothing is left, the code's name
    // is shown instead.
    const std::string text = LobbyText::Display(serviceText, 120);
    return text.empty() ? std::string("The room service refused: ") + std::string(realtime::ToString(code))
                        : "The room service refused: " + text;
}

}  // namespace game
