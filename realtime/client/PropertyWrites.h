#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "realtime/client/ClientTypes.h"
#include "realtime/protocol/ErrorCode.h"
#include "realtime/protocol/Value.h"

namespace realtime {

/// The property writes of one client the server has not answered yet, by request id. Request ids grow in
/// send order, and the server answers one client's writes in that order (echo or refusal), so an open write
/// older than an answered one went unanswered.
class PropertyWrites {
public:
    void Add(uint32_t requestId, int32_t targetActor, Hashtable properties, Hashtable expected, bool appliedLocally);
    /// The echo of a write arrived: true when it was open (it is closed now).
    bool Answer(uint32_t requestId);
    /// Closes an open write as refused; nullopt when it is not open.
    std::optional<PropertyWriteFailure> Fail(uint32_t requestId, ErrorCode code, const std::string& text);
    /// The open writes sent before requestId, oldest first.
    std::vector<uint32_t> OpenBefore(uint32_t requestId) const;
    void Clear() { m_open.clear(); }

private:
    struct Write {
        int32_t targetActor = 0;
        Hashtable properties;
        Hashtable expected;
        bool appliedLocally = false;
    };
    std::map<uint32_t, Write> m_open;
};

}  // namespace realtime
