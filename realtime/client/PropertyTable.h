#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "realtime/protocol/Value.h"

namespace realtime {

/// One property table as a client sees it: the values the server has confirmed, in server order, with this
/// client's own unconfirmed plain writes laid over them in the order they were made. Reads see the overlay, so
/// a client reads its own write at once; when a write's echo arrives it moves into the confirmed values, and
/// once no write is pending the table reads exactly what the server holds. A refused plain write is simply
/// taken out of the overlay.
class PropertyTable {
public:
    /// What reads see: confirmed values plus pending own writes.
    const Hashtable& visible() const { return m_visible; }
    /// The server's values as far as this client has heard.
    const Hashtable& confirmed() const { return m_confirmed; }
    bool hasPending() const { return !m_pending.empty(); }
    size_t pendingCount() const { return m_pending.size(); }

    /// Replaces everything (a room's state at join); pending writes are kept on top.
    void ResetConfirmed(Hashtable values);
    /// A write confirmed by the server, in server order (anyone's). When it is this client's own pending write
    /// (requestId), that write leaves the overlay. Returns true when it was a pending write.
    bool ApplyConfirmed(const Hashtable& written, uint32_t ownRequestId = 0);
    /// A plain write of this client, applied to the overlay at once.
    void AddPending(uint32_t requestId, Hashtable written);
    /// Takes a refused pending write out of the overlay; false when it was not pending.
    bool DropPending(uint32_t requestId);
    /// Forgets pending writes (the room was left).
    void ClearPending();

private:
    void Rebuild();

    Hashtable m_confirmed;
    Hashtable m_visible;
    std::vector<std::pair<uint32_t, Hashtable>> m_pending;
};

}  // namespace realtime
