/*
 * Works out how a lobby's room list has changed and cuts full lists or changes into messages sized
 * for a frame. Update compares the new rooms with the published ones and then replaces them, so
 * each call reports changes since the last. The splitting functions keep no state and share Batch,
 * which groups records by their measured size.
 */
#include "realtime/server/Lobby.h"

#include <algorithm>
#include <cstddef>

#include "realtime/protocol/Codec.h"
#include "realtime/server/Room.h"

namespace realtime {
namespace {

// Room of a frame for its own envelope and list headers, bytes.
constexpr size_t FrameHeadroom = 64;

size_t ListingBytes(const RoomInfo& info, const CodecLimits& limits) {
    RoomList single;
    single.rooms.push_back(info);
    auto measured = MeasureMessage(AnyMessage(std::move(single)), limits);
    // A record that cannot be measured counts as a whole frame, so Batch gives it a batch of its
    // own.
    return measured ? *measured : limits.maxFrameBytes;
}

/// Cuts records into batches whose encoded sizes add up to less than one frame and at most MaxRoomsPerList.
std::vector<std::vector<RoomInfo>> Batch(std::vector<RoomInfo> records, const CodecLimits& limits) {
    std::vector<std::vector<RoomInfo>> batches;
    std::vector<RoomInfo> batch;
    const size_t budget = limits.maxFrameBytes;
    size_t used = 0;
    for (RoomInfo& info : records) {
        const size_t bytes = ListingBytes(info, limits);
        // With a budget of 1000 and records of 400 bytes, two fit (400 + 400 + 64) and the third
        // starts a new batch. The empty test lets an oversized record in alone instead of emitting
        // an empty batch.
        if (!batch.empty() && (used + bytes + FrameHeadroom > budget || batch.size() >= MaxRoomsPerList)) {
            batches.push_back(std::move(batch));
            // A moved-from vector has no guaranteed content, so it is cleared before reuse.
            batch.clear();
            used = 0;
        }
        used += bytes;
        batch.push_back(std::move(info));
    }
    if (!batch.empty()) batches.push_back(std::move(batch));
    return batches;
}

}  // namespace

RoomListUpdate Lobby::Update(std::map<std::string, RoomInfo> current) {
    RoomListUpdate update;
    for (const auto& [name, info] : current) {
        auto it = m_published.find(name);
        if (it == m_published.end())
            update.added.push_back(info);
        else if (!SameListing(it->second, info))
            update.changed.push_back(info);
    }
    for (const auto& [name, info] : m_published)
        if (!current.count(name)) update.removed.push_back(name);
    // Must come after both loops, which still need the old list; on a new lobby every room is
    // reported as added.
    m_published = std::move(current);
    return update;
}

std::vector<AnyMessage> FullRoomListMessages(const std::map<std::string, RoomInfo>& rooms, const CodecLimits& limits) {
    std::vector<RoomInfo> records;
    records.reserve(rooms.size());
    for (const auto& [name, info] : rooms) records.push_back(info);
    std::vector<AnyMessage> out;
    auto batches = Batch(std::move(records), limits);
    if (batches.empty()) {
        // An empty lobby still yields one message, an empty RoomList.
        out.emplace_back(RoomList{});
        return out;
    }
    for (size_t i = 0; i < batches.size(); ++i) {
        if (i == 0)
            out.emplace_back(RoomList{std::move(batches[i])});
        else
            out.emplace_back(RoomListUpdate{std::move(batches[i]), {}, {}});
    }
    return out;
}

std::vector<AnyMessage> SplitRoomListUpdate(RoomListUpdate update, const CodecLimits& limits) {
    std::vector<AnyMessage> out;
    if (update.added.empty() && update.changed.empty() && update.removed.empty()) return out;
    // Measures a copy, because the update is still needed, whole or in parts, afterwards.
    if (MeasureMessage(AnyMessage(update), limits)) {
        out.emplace_back(std::move(update));
        return out;
    }
    for (auto& batch : Batch(std::move(update.added), limits))
        out.emplace_back(RoomListUpdate{std::move(batch), {}, {}});
    for (auto& batch : Batch(std::move(update.changed), limits))
        out.emplace_back(RoomListUpdate{{}, std::move(batch), {}});
    // Names are short (MaxRoomNameBytes); MaxRoomsPerList of them always fit a frame.
    for (size_t i = 0; i < update.removed.size(); i += MaxRoomsPerList) {
        RoomListUpdate removal;
        // The last slice may be shorter: if the limit were 100, 250 names would give 100, 100 and
        // 50.
        const size_t end = std::min(update.removed.size(), i + MaxRoomsPerList);
        removal.removed.assign(update.removed.begin() + static_cast<std::ptrdiff_t>(i),
                               update.removed.begin() + static_cast<std::ptrdiff_t>(end));
        out.emplace_back(std::move(removal));
    }
    return out;
}

}  // namespace realtime
