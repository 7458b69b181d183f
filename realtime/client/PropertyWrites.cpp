/*
 * Tracks unanswered property writes in a map ordered by request id. Add opens an entry, and Answer
 * or Fail closes it, so a write is reported at most once.
 */
#include "realtime/client/PropertyWrites.h"

namespace realtime {

void PropertyWrites::Add(uint32_t requestId, int32_t targetActor, Hashtable properties, Hashtable expected,
                         bool appliedLocally) {
    m_open[requestId] = Write{targetActor, std::move(properties), std::move(expected), appliedLocally};
}

bool PropertyWrites::Answer(uint32_t requestId) { return m_open.erase(requestId) != 0; }

std::optional<PropertyWriteFailure> PropertyWrites::Fail(uint32_t requestId, ErrorCode code, const std::string& text) {
    auto it = m_open.find(requestId);
    if (it == m_open.end()) return std::nullopt;
    // The tables are moved out of the entry, so it must be erased only after they are taken.
    PropertyWriteFailure failure;
    failure.requestId = requestId;
    failure.targetActor = it->second.targetActor;
    failure.properties = std::move(it->second.properties);
    failure.expectedValues = std::move(it->second.expected);
    failure.wasAppliedLocally = it->second.appliedLocally;
    failure.code = code;
    failure.message = text;
    m_open.erase(it);
    return failure;
}

std::vector<uint32_t> PropertyWrites::OpenBefore(uint32_t requestId) const {
    std::vector<uint32_t> out;
    // Ascending keys let the loop stop early: with 3, 5 and 8 open, OpenBefore(8) gives 3 and 5.
    // The ids are copies, so the caller may close those writes while walking the list.
    for (auto it = m_open.begin(); it != m_open.end() && it->first < requestId; ++it) out.push_back(it->first);
    return out;
}

}  // namespace realtime
