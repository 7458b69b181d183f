/*
 * Turns script text into two maps keyed by frame, one of SDL events and one of widget actions, and
 * hands out what is due as the frames pass. Load reads a file and gives its text to Parse, which
 * sorts each line into one of the maps. PushDue and TakeUiActions then drain their own map from
 * the front, independently of each other. An entry is removed when it is handed out, so a parsed
 * script plays once.
 */
#include "client/EventScript.h"

#include <fstream>
#include <sstream>

namespace client {

namespace {

// Reads what follows the frame number into event. The event starts zeroed, so fields a kind does
// not set stay 0.
bool ParseLine(std::istringstream& in, SDL_Event& event) {
    std::string kind, action;
    in >> kind;
    event = SDL_Event{};
    if (kind == "quit") {
        event.type = SDL_QUIT;
        return true;
    }
    in >> action;
    if (kind == "key") {
        std::string name;
        // The name is the rest of the line, because SDL key names can contain spaces, as in "Left
        // Shift".
        std::getline(in >> std::ws, name);
        const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
        if (key == SDLK_UNKNOWN || (action != "down" && action != "up")) return false;
        event.type = action == "down" ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = action == "down" ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        return true;
    }
    if (kind == "mouse" && action == "move") {
        int dx = 0, dy = 0;
        if (!(in >> dx >> dy)) return false;
        event.type = SDL_MOUSEMOTION;
        event.motion.xrel = dx;
        event.motion.yrel = dy;
        return true;
    }
    if (kind == "mouse" && (action == "down" || action == "up")) {
        int button = 0;
        if (!(in >> button) || button < 1 || button > 5) return false;
        event.type = action == "down" ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = static_cast<Uint8>(button);
        event.button.state = action == "down" ? SDL_PRESSED : SDL_RELEASED;
        return true;
    }
    if (kind == "touch") {
        long long finger = 0;
        float x = 0, y = 0;
        if (!(in >> finger >> x >> y)) return false;
        event.type = action == "down"   ? SDL_FINGERDOWN
                     : action == "move" ? SDL_FINGERMOTION
                     : action == "up"   ? SDL_FINGERUP
                                        : 0;
        // Type 0 stands for an action that is none of the three above; it is no event SDL sends.
        if (event.type == 0) return false;
        event.tfinger.fingerId = finger;
        event.tfinger.x = x;
        event.tfinger.y = y;
        event.tfinger.pressure = 1.0f;
        return true;
    }
    return false;
}

bool ParseUiAction(std::istringstream& in, UiAction& action) {
    in >> action.verb >> action.path;
    if (action.path.empty()) return false;
    // The value is the rest of the line, so typed text keeps its inner spaces. It is empty when
    // nothing follows the path, which click and snapshot insist on.
    std::getline(in >> std::ws, action.value);
    if (action.verb == "click") return action.value.empty();
    if (action.verb == "toggle") return action.value == "on" || action.value == "off";
    if (action.verb == "slider") {
        std::istringstream number(action.value);
        float value = 0.0f;
        // Only checks that a number can be read; the action keeps the value as text.
        return static_cast<bool>(number >> value);
    }
    if (action.verb == "snapshot") return action.value.empty();
    return action.verb == "type" && !action.value.empty();
}

}  // namespace

bool EventScript::Parse(const std::string& text, EventScript& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // The first test must come first: once it has found a visible character, the index in the
        // second cannot be npos.
        if (line.find_first_not_of(" \t\r") == std::string::npos || line[line.find_first_not_of(" \t")] == '#')
            continue;
        std::istringstream in(line);
        int64_t frame = 0;
        SDL_Event event;
        const bool framed = static_cast<bool>(in >> frame) && frame >= 0;
        // No window event kind starts with 'u', so such a line is a widget action or an error.
        // peek takes nothing from the stream, which leaves the kind for ParseLine to read.
        if (framed && (in >> std::ws).peek() == 'u') {
            std::string kind;
            UiAction action;
            if ((in >> kind) && kind == "ui" && ParseUiAction(in, action)) {
                out.m_actions.emplace(frame, std::move(action));
                continue;
            }
            error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
        if (!framed || !ParseLine(in, event)) {
            error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
        // Entries of the same frame keep their script order, as a multimap inserts equal keys
        // behind the earlier ones.
        out.m_events.emplace(frame, event);
    }
    return true;
}

bool EventScript::Load(const std::string& path, EventScript& out, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    return Parse(text.str(), out, error);
}

std::vector<UiAction> EventScript::TakeUiActions(int64_t frame) {
    std::vector<UiAction> due;
    // The map is sorted by frame, so the loop can stop at the first entry that lies later.
    while (!m_actions.empty() && m_actions.begin()->first <= frame) {
        due.push_back(std::move(m_actions.begin()->second));
        m_actions.erase(m_actions.begin());
    }
    return due;
}

void EventScript::PushDue(int64_t frame, uint32_t windowId) {
    while (!m_events.empty() && m_events.begin()->first <= frame) {
        SDL_Event event = m_events.begin()->second;
        // The window is known only at replay, and each event type keeps its window id in its own
        // union member. Touch and quit events go out without one.
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: event.key.windowID = windowId; break;
        case SDL_MOUSEMOTION: event.motion.windowID = windowId; break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: event.button.windowID = windowId; break;
        default: break;
        }
        event.common.timestamp = SDL_GetTicks();
        // SDL copies the event into its queue, so the local one may go.
        SDL_PushEvent(&event);
        m_events.erase(m_events.begin());
    }
}

}  // namespace client
