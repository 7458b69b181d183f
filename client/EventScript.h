#pragma once
// Window events replayed at given frames through SDL's own queue, so scripted keys, mouse moves and touches
// take the path a person's do. One event a line: "FRAME key down|up KEYNAME", "FRAME mouse move DX DY",
// "FRAME mouse down|up BUTTON" (1 left, 2 middle, 3 right), "FRAME touch down|move|up FINGER X Y" (X, Y in 0..1
// from the top left), "FRAME quit". Blank lines and lines starting with '#' are skipped.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <SDL.h>

namespace client {

class EventScript {
public:
    /// Reads the script; a malformed line is an error naming it.
    static bool Parse(const std::string& text, EventScript& out, std::string& error);
    static bool Load(const std::string& path, EventScript& out, std::string& error);
    /// Pushes the events of `frame` (and of frames before it not yet pushed) into SDL's queue.
    void PushDue(int64_t frame, uint32_t windowId);
    bool empty() const { return m_events.empty(); }

private:
    std::multimap<int64_t, SDL_Event> m_events;
};

}  // namespace client
