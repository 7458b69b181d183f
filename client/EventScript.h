#pragma once
// Window events replayed at given frames through SDL's own queue, so scripted keys, mouse moves and touches
// take the path a person's do. One event a line: "FRAME key down|up KEYNAME", "FRAME mouse move DX DY",
// "FRAME mouse down|up BUTTON" (1 left, 2 middle, 3 right), "FRAME touch down|move|up FINGER X Y" (X, Y in 0..1
// from the top left), "FRAME quit". Widget actions go through the widget model as a person's clicks do:
// "FRAME ui click PATH", "FRAME ui slider PATH VALUE", "FRAME ui toggle PATH on|off", "FRAME ui type PATH TEXT"
// (typed and submitted); "FRAME ui snapshot NAME" keeps the local player's state under NAME for the report.
// Blank lines and lines starting with '#' are skipped.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <SDL.h>

namespace client {

/// A scripted widget action: "click", "slider", "toggle" or "type" on the widget at `path`, or "snapshot" (`path`
/// names it).
struct UiAction {
    std::string verb;
    std::string path;
    std::string value;
};

class EventScript {
public:
    /// Reads the script; a malformed line is an error naming it.
    static bool Parse(const std::string& text, EventScript& out, std::string& error);
    static bool Load(const std::string& path, EventScript& out, std::string& error);
    /// Pushes the events of `frame` (and of frames before it not yet pushed) into SDL's queue.
    void PushDue(int64_t frame, uint32_t windowId);
    /// The widget actions due at `frame` (and before it, not yet taken), in script order.
    std::vector<UiAction> TakeUiActions(int64_t frame);
    bool empty() const { return m_events.empty() && m_actions.empty(); }

private:
    std::multimap<int64_t, SDL_Event> m_events;
    std::multimap<int64_t, UiAction> m_actions;
};

}  // namespace client
